/*
 * Finds a built bundle through JUCE's hosting and creates an instance of the one plug-in in it.
 * VST3 is looked up by the bundle's path, LV2 by URI after a folder search; both then go through
 * instantiate.
 */
#include "tests/host/PluginHost.h"

std::unique_ptr<juce::AudioPluginInstance> PluginHost::load (Format format, juce::String& error)
{
    if (format == Format::vst3)
        return instantiate (vst3, QUILLBRAMBLE_VST3_BUNDLE, error);

    // LV2 plug-ins are found by URI among the bundles of the folders searched.
    const juce::File bundle (QUILLBRAMBLE_LV2_BUNDLE);
    // The URI does not say where the bundle lies, so this search must come before the lookup.
    lv2.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
    return instantiate (lv2, QUILLBRAMBLE_LV2_URI, error);
}

juce::String PluginHost::nameOf (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::instantiate (juce::AudioPluginFormat& format,
                                                                    const juce::String& fileOrIdentifier,
                                                                    juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, fileOrIdentifier);

    // Zero is refused as well as several, so types[0] below exists and is the only choice.
    if (types.size() != 1)
    {
        error = "found " + juce::String (types.size()) + " plug-ins in " + fileOrIdentifier;
        return {};
    }

    return format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
}
