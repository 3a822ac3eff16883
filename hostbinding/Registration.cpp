/*
 * Builds the record a plug-in declares to an AAX host by querying a live processor and combining
 * the answers with the build's JucePlugin macros. Small helpers gather the channel layouts,
 * parameters, meter count and settings, and describe assembles their results. The layouts are
 * tried on a copy, so the processor's own buses are not switched.
 */
#include "hostbinding/Registration.h"

#include "hostbinding/FourCharCode.h"
#include "hostbinding/StemFormat.h"

#include <algorithm>

namespace hostbinding
{
namespace
{
std::vector<Registration::ChannelConfiguration> findChannelConfigurations (const juce::AudioProcessor& processor)
{
    std::vector<Registration::ChannelConfiguration> configurations;
    auto layout = processor.getBusesLayout();

    // Without a main bus on both sides there is no pair to try, and set (0, ...) below would
    // append a bus to an empty array.
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return configurations;

    for (const auto& input : StemFormat::all())
    {
        for (const auto& output : StemFormat::all())
        {
            // Only the main buses change; side-chain and auxiliary buses keep their current sets
            // in every trial.
            layout.inputBuses.set (0, input.channels);
            layout.outputBuses.set (0, output.channels);

            if (processor.checkBusesLayoutSupported (layout))
                configurations.push_back ({ input.channels, output.channels,
                                            StemFormat::nativeTypeCode (input, output),
                                            StemFormat::offlineTypeCode (input, output) });
        }
    }

    return configurations;
}

juce::String idOf (const juce::AudioProcessorParameter& parameter)
{
    if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
        return withId->paramID;

    // The fallback id is the position as text, such as "3", so it changes if parameters are
    // reordered.
    return juce::String (parameter.getParameterIndex());
}

// The host's own bypass stands in when the processor brings none.
std::vector<Registration::Parameter> listParameters (juce::AudioProcessor& processor)
{
    std::vector<Registration::Parameter> list;

    for (const auto* parameter : processor.getParameters())
        list.push_back ({ idOf (*parameter), parameter->getName (1024) });

    // Appended last, so the processor's own parameters keep their positions.
    if (! JucePlugin_AAXDisableBypass && processor.getBypassParameter() == nullptr)
        list.push_back ({ Registration::bypassId, Registration::bypassName });

    return list;
}

bool isMeter (const juce::AudioProcessorParameter& parameter)
{
    // A category holds its group in the upper 16 bits, so outputMeter, which differs from
    // inputMeter only in the low bits, matches too.
    constexpr auto meterGroup = juce::AudioProcessorParameter::inputMeter >> 16;
    return (static_cast<int> (parameter.getCategory()) >> 16) == meterGroup;
}

int countMeters (juce::AudioProcessor& processor)
{
    const auto& all = processor.getParameters();
    return static_cast<int> (std::count_if (all.begin(), all.end(), [] (const auto* p) { return isMeter (*p); }));
}

Registration::SettingsChunk saveSettings (juce::AudioProcessor& processor)
{
    Registration::SettingsChunk chunk { fourCharCode ("juce"), {} };
    processor.getStateInformation (chunk.data);
    return chunk;
}
} // namespace

Registration Registration::describe (juce::AudioProcessor& processor)
{
    // Values pair with the members by position, so both orders must change together. The auxiliary
    // count leaves out the main output: three output buses give 2.
    return {
        processor.getName(),
        JucePlugin_Manufacturer,
        JUCE_STRINGIFY (JucePlugin_AAXIdentifier),
        JucePlugin_ManufacturerCode,
        JucePlugin_PluginCode,
        JucePlugin_AAXCategory,
        JucePlugin_VersionCode,
        findChannelConfigurations (processor),
        listParameters (processor),
        true,
        processor.getBusCount (true) > 1,
        processor.acceptsMidi(),
        processor.producesMidi(),
        ! processor.hasEditor(),
        processor.getBusCount (false) - 1,
        countMeters (processor),
        processor.getLatencySamples(),
        saveSettings (processor),
    };
}
} // namespace hostbinding
