/*
 * Fills the registration model from two sources: the processor gives its name, the layouts it
 * accepts and its parameters, and the plug-in's JucePlugin_ settings give the rest. describe joins
 * the two, with one helper for each list.
 */
#include "tests/aax/AaxRegistrationModel.h"

#include "tests/aax/StemFormat.h"

namespace aax
{
namespace
{
// Every pair of the host's formats the processor accepts, in the order the host
// proposes them.
std::vector<AaxRegistrationModel::ChannelConfiguration> findChannelConfigurations (const juce::AudioProcessor& processor)
{
    std::vector<AaxRegistrationModel::ChannelConfiguration> configurations;
    // A copy to try formats in; the processor is only asked about it and never switched to it.
    auto layout = processor.getBusesLayout();

    // Without a main input and a main output there is no pair to propose.
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return configurations;

    for (const auto& input : StemFormat::all())
    {
        for (const auto& output : StemFormat::all())
        {
            // Only the main buses change; any further bus keeps its current format in every
            // proposal.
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

    // A parameter without an ID of its own goes by its index, written as text.
    return juce::String (parameter.getParameterIndex());
}

// The host's own bypass stands in when the processor brings none.
std::vector<AaxRegistrationModel::Parameter> listParameters (juce::AudioProcessor& processor)
{
    std::vector<AaxRegistrationModel::Parameter> list;

    for (const auto* parameter : processor.getParameters())
        list.push_back ({ idOf (*parameter), parameter->getName (1024) });

    if (! JucePlugin_AAXDisableBypass && processor.getBypassParameter() == nullptr)
        list.push_back ({ "MasterBypassID", "Master Bypass" });

    return list;
}
} // namespace

AaxRegistrationModel AaxRegistrationModel::describe (juce::AudioProcessor& processor)
{
    // The values fill the fields by position, so their order must follow the struct's declaration.
    // Neighbours of the same type would swap without a compile error.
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
    };
}
} // namespace aax
