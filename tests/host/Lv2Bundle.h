#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

// The built bundle as an LV2 host reads it: Debian's lilv, with the bundle's folder and
// the system's LV2 specifications on the path, as hosts search them.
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

    // Each preset of the plug-in's, by its label; lilv reads a preset's own Turtle only
    // when asked, as hosts ask it before they list it.
    std::map<std::string, std::string> presetsByLabel() const
    {
        std::map<std::string, std::string> presets;
        const Node presetClass = uri ("http://lv2plug.in/ns/ext/presets#Preset");
        auto* related = lilv_plugin_get_related (plugin, presetClass.get());

        LILV_FOREACH (nodes, i, related)
        {
            const auto* preset = lilv_nodes_get (related, i);
            lilv_world_load_resource (world, preset);
            const auto label = get (lilv_node_as_uri (preset), "http://www.w3.org/2000/01/rdf-schema#label");
            presets[label != nullptr ? lilv_node_as_string (label.get()) : ""] = lilv_node_as_uri (preset);
        }

        lilv_nodes_free (related);
        return presets;
    }

    // The one value of a property, or null.
    Node get (const std::string& subject, const std::string& property) const
    {
        return Node (lilv_world_get (world, uri (subject).get(), uri (property).get(), nullptr));
    }

    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
};
