#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads built plug-in bundles with JUCE's own VST3 and LV2 hosting, headlessly.
class PluginHost
{
public:
    enum class Format
    {
        vst3,
        lv2
    };

    // Returns nothing, with the reason in `error`, when the bundle does not load.
    std::unique_ptr<juce::AudioPluginInstance> load (Format, juce::String& error);

    static juce::String nameOf (Format);

private:
    std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat&,
                                                            const juce::String& fileOrIdentifier,
                                                            juce::String& error);

    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
};
