#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <vector>

namespace aax
{
// A model of what JUCE's AAX wrapper declares to the host when it registers the
// plug-in, built from the processor and the plug-in's settings the way the wrapper
// builds it, so that the declarations can be checked without the AAX SDK.
struct AaxRegistrationModel
{
    struct ChannelConfiguration
    {
        juce::AudioChannelSet input, output;
        std::uint32_t nativeTypeCode, offlineTypeCode;
    };

    struct Parameter
    {
        juce::String id, name;
    };

    juce::String name, manufacturer, effectIdentifier;
    std::uint32_t manufacturerCode, productCode, category, versionCode;
    std::vector<ChannelConfiguration> channelConfigurations;
    std::vector<Parameter> parameters;

    // Asks the processor for what it supports; its buses are left as they were.
    static AaxRegistrationModel describe (juce::AudioProcessor&);
};
} // namespace aax
