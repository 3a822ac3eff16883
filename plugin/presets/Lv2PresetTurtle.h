#pragma once

#include "plugin/FactoryPresets.h"

#include <juce_core/juce_core.h>

#include <optional>

// The factory presets in the LV2 bundle's Turtle, each a pset:Preset with its label and
// its state, the processor's block in the framework's base64 under the key the LV2
// wrapper restores a state from, as the bundle's "Default" preset carries it. They
// are described in a file of their own, which the manifest names for each preset, so
// that hosts read it only when they look at the presets.
class Lv2PresetTurtle
{
public:
    static constexpr const char* fileName = "presets.ttl";

    static juce::String uriOf (const juce::String& pluginUri, const factoryPresets::Preset&);

    // The whole of presets.ttl.
    static juce::String presets (const juce::String& pluginUri);

    // The manifest the framework wrote, with an entry for each preset it does not list
    // yet; nothing when it lacks the prefixes the entries use.
    static std::optional<juce::String> withManifestEntries (const juce::String& manifest, const juce::String& pluginUri);

private:
    static juce::String literal (const juce::String&);
};
