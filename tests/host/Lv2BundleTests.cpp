#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <cstdlib>
#include <memory>
#include <string>

// The built bundle as an LV2 host reads it: Debian's lilv, with the bundle's folder and
// the system's LV2 specifications on the path, as hosts search them.
namespace
{
constexpr auto lv2 = "http://lv2plug.in/ns/lv2core#";

struct NodeDeleter
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;

class Lv2Bundle : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto folder = juce::File (QUILLBRAMBLE_LV2_BUNDLE).getParentDirectory().getFullPathName();
        ASSERT_EQ (setenv ("LV2_PATH", (folder + ":/usr/lib/lv2").toRawUTF8(), 1), 0);
        lilv_world_load_all (world);

        const auto pluginUri = uri (QUILLBRAMBLE_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri.get());
        ASSERT_NE (plugin, nullptr);
        // lilv reads a plug-in's own Turtle only when asked.
        ASSERT_GT (lilv_world_load_resource (world, pluginUri.get()), 0);
    }

    void TearDown() override { lilv_world_free (world); }

    Node uri (const std::string& text) const { return Node (lilv_new_uri (world, text.c_str())); }

    // The one value of a property, or null.
    Node get (const std::string& subject, const std::string& property) const
    {
        return Node (lilv_world_get (world, uri (subject).get(), uri (property).get(), nullptr));
    }

    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
};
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
    ASSERT_EQ (parameters.size(), 7);

    for (auto* parameter : parameters)
    {
        const auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        const auto subject = std::string (QUILLBRAMBLE_LV2_URI ":") + ranged.getParameterID().toStdString();
        const auto& range = ranged.getNormalisableRange();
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
            EXPECT_TRUE (lilv_node_is_float (node.get())) << lilv_node_as_string (node.get());
            EXPECT_FLOAT_EQ (lilv_node_as_float (node.get()), value);
        }
    }
}

TEST_F (Lv2Bundle, ThePresetHasAName)
{
    const Node presetClass = uri ("http://lv2plug.in/ns/ext/presets#Preset");
    auto* presets = lilv_plugin_get_related (plugin, presetClass.get());
    ASSERT_EQ (lilv_nodes_size (presets), 1u);

    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        const auto label = get (lilv_node_as_uri (preset), "http://www.w3.org/2000/01/rdf-schema#label");
        ASSERT_TRUE (label);
        EXPECT_STREQ (lilv_node_as_string (label.get()), "Default");
    }

    lilv_nodes_free (presets);
}
