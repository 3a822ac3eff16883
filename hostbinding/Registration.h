#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <vector>

namespace hostbinding
{
// Everything the plug-in declares to an AAX host when it is registered.
struct Registration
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

    // The plug-in's settings as the host stores them with a session.
    struct SettingsChunk
    {
        std::uint32_t type;
        juce::MemoryBlock data;
    };

    juce::String name, manufacturer, effectIdentifier;
    std::uint32_t manufacturerCode, productCode, category, versionCode;
    std::vector<ChannelConfiguration> channelConfigurations;
    std::vector<Parameter> parameters;
    bool offlineProcessing, sideChainInput, midiInput, midiOutput, genericEditor;
    int auxiliaryOutputStems, meters, latencySamples;
    SettingsChunk settingsChunk;

    static constexpr const char* bypassId = "MasterBypassID";
    static constexpr const char* bypassName = "Master Bypass";

    // Asks the processor for what it supports; its buses are left as they were.
    static Registration describe (juce::AudioProcessor&);
};
} // namespace hostbinding
