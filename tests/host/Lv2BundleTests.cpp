#include "plugin/PluginProcessor.h"
#include "tests/host/Lv2Bundle.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr auto lv2 = "http://lv2plug.in/ns/lv2core#";
} // namespace

TEST_F (Lv2Bundle, FiledAsADelayUnderItsLicence)
{
    const auto* pluginClass = lilv_plugin_get_class (plugin);
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (pluginClass)), (std::string (lv2) + "DelayPlugin").c_str());
    EXPECT_STREQ (lilv_node_as_string (lilv_plugin_class_get_label (pluginClass)), "Delay Plugin");

    const auto licence = get (QUILLBRAMBLE_LV2_URI, "http://usefulinc.com/ns/doap#license");
    ASSERT_TRUE (licence && lilv_node_is_uri (licence.get()));
    EXPECT_STREQ (lilv_node_as_uri (licence.get()), "https://spdx.org/licenses/GPL-3.0-or-later");
}

// Every bound and default is a floating-point literal, and says what the processor's
// parameter does.
TEST_F (Lv2Bundle, ParameterBoundsAndDefaultsAreTheProcessorsAsFloats)
{
    QuillbrambleProcessor processor;
    const auto& parameters = processor.getParameters();
    // A parameter added or removed stops the test here until the count is changed with it.
    ASSERT_EQ (parameters.size(), 7);

    for (auto* parameter : parameters)
    {
        const auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        // A parameter's subject is the plug-in's URI, a colon and the parameter's ID, so renaming
        // an ID also moves the subject looked up.
        const auto subject = std::string (QUILLBRAMBLE_LV2_URI ":") + ranged.getParameterID().toStdString();
        const auto& range = ranged.getNormalisableRange();
        // The range is in the parameter's own units, but getDefaultValue is normalised to 0..1, so
        // it is converted before it is compared.
        const std::pair<const char*, float> expected[] {
            { "minimum", range.start },
            { "maximum", range.end },
            { "default", ranged.convertFrom0to1 (ranged.getDefaultValue()) },
        };

        for (const auto& [property, value] : expected)
        {
            SCOPED_TRACE (subject + " lv2:" + property);
            const auto node = get (subject, std::string (lv2) + property);
            ASSERT_TRUE (node);
            // lilv_node_as_float converts integer literals too, so the comparison of values alone
            // would let an integer bound through.
            EXPECT_TRUE (lilv_node_is_float (node.get())) << lilv_node_as_string (node.get());
            EXPECT_FLOAT_EQ (lilv_node_as_float (node.get()), value);
        }
    }
}

// The processor's one program is the preset called Default, and carries the state of a
// new instance, as a saved state does: loading it puts every parameter at its default.
TEST_F (Lv2Bundle, TheDefaultPresetCarriesTheDefaultState)
{
    const auto presets = presetsByLabel();
    ASSERT_EQ (presets.count ("Default"), 1u);
    const auto& preset = presets.at ("Default");

    const Node state (lilv_world_get (world, uri (preset).get(), uri ("http://lv2plug.in/ns/ext/state#state").get(), nullptr));
    ASSERT_TRUE (state);
    const Node text (lilv_world_get (world, state.get(), uri (QUILLBRAMBLE_LV2_URI ":StateString").get(), nullptr));
    ASSERT_TRUE (text && lilv_node_is_string (text.get()));

    juce::MemoryBlock carried, fresh;
    ASSERT_TRUE (carried.fromBase64Encoding (lilv_node_as_string (text.get())));
    QuillbrambleProcessor processor;
    processor.getStateInformation (fresh);
    EXPECT_EQ (carried, fresh);
}

// No link of the description is empty: an empty one resolves to the Turtle file itself,
// which hosts then show as the maker's homepage or address.
TEST_F (Lv2Bundle, LinksNothingToItself)
{
    const auto maintainer = get (QUILLBRAMBLE_LV2_URI, "http://usefulinc.com/ns/doap#maintainer");
    ASSERT_TRUE (maintainer);
    const Node name (lilv_world_get (world, maintainer.get(), uri ("http://xmlns.com/foaf/0.1/name").get(), nullptr));
    ASSERT_TRUE (name);
    EXPECT_STREQ (lilv_node_as_string (name.get()), "Ostra");

    for (const auto* property : { "http://xmlns.com/foaf/0.1/homepage", "http://xmlns.com/foaf/0.1/mbox" })
    {
        // A property the maintainer lacks gives no nodes, and the loop then checks nothing: a
        // missing link passes, one that resolves to a file does not.
        auto* links = lilv_world_find_nodes (world, maintainer.get(), uri (property).get(), nullptr);
        LILV_FOREACH (nodes, i, links)
        EXPECT_FALSE (juce::String (lilv_node_as_uri (lilv_nodes_get (links, i))).startsWith ("file:")) << property;
        lilv_nodes_free (links);
    }

    // The lookups above see just two properties of the maintainer, so the raw text of the Turtle
    // files directly in the bundle's folder is searched as well.
    for (const auto& file : juce::File (QUILLBRAMBLE_LV2_BUNDLE).findChildFiles (juce::File::findFiles, false, "*.ttl"))
        EXPECT_FALSE (file.loadFileAsString().contains ("<>")) << file.getFileName();
}
