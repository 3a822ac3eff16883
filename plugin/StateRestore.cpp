#include "plugin/StateRestore.h"

#include <cmath>

namespace
{
const juce::Identifier childType { "PARAM" }, idProperty { "id" }, valueProperty { "value" };
}

void StateRestore::apply (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree restored)
{
    if (! restored.isValid() || ! restored.getType().toString().equalsIgnoreCase (parameters.state.getType().toString()))
        return;

    readNotANumberAsZero (parameters, restored);
    addMissingChildren (parameters, restored);
    parameters.replaceState (restored);
}

// Text that is no number reads as 0, and "nan" is none.
void StateRestore::readNotANumberAsZero (const juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& restored)
{
    for (auto child : restored)
        if (parameters.getParameter (child.getProperty (idProperty).toString()) != nullptr
            && std::isnan (static_cast<double> (child.getProperty (valueProperty))))
            child.setProperty (valueProperty, 0.0, nullptr);
}

// A child carrying the current value keeps the parameter where it is. Added in the
// byte order of the ids, as the framework adds them to a new tree.
void StateRestore::addMissingChildren (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& restored)
{
    juce::StringArray missing;

    for (const auto* parameter : parameters.processor.getParameters())
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            if (! restored.getChildWithProperty (idProperty, ranged->paramID).isValid())
                missing.add (ranged->paramID);

    missing.sort (false);

    for (const auto& id : missing)
        restored.appendChild ({ childType, { { idProperty, id }, { valueProperty, parameters.getRawParameterValue (id)->load() } } },
                              nullptr);
}
