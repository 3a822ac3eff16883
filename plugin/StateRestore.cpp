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
    writeValuesInUse (parameters);
}

// The framework writes a parameter's value back only where the restore changed it: a
// value the parameter already had keeps the text it came in, however it was spelt
// ("1.0 and some words"). The tree is put back once more, under the framework's lock,
// with the value in use in each connected child, as the framework writes it, so that
// the next saved block is canonical. Nothing moves: each child then holds its
// parameter's value exactly.
void StateRestore::writeValuesInUse (juce::AudioProcessorValueTreeState& parameters)
{
    auto tree = parameters.copyState();
    juce::StringArray connected;
    auto changed = false;

    // The last child naming a parameter is the one connected to it.
    for (auto i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild (i);
        const auto id = child.getProperty (idProperty).toString();
        const auto* value = parameters.getRawParameterValue (id);

        if (value == nullptr || connected.contains (id))
            continue;

        connected.add (id);
        const juce::var inUse { value->load() };

        if (child.getProperty (valueProperty).toString() != inUse.toString())
        {
            child.setProperty (valueProperty, inUse, nullptr);
            changed = true;
        }
    }

    if (changed)
        parameters.replaceState (tree);
}

// Text that is no number reads as 0, and "nan" is none.
void StateRestore::readNotANumberAsZero (const juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& restored)
{
    for (auto child : restored)
        if (parameters.getParameter (child.getProperty (idProperty).toString()) != nullptr
            && isNotANumber (child.getProperty (valueProperty).toString()))
            child.setProperty (valueProperty, 0.0, nullptr);
}

// Nor is text whose first character after its whitespace lies beyond ASCII, as the C
// locale reads it: the framework skips the whitespace that the process's locale knows,
// and a UTF-8 locale knows more (U+3000 before "2" would read as 2 in one process and
// as 0 in another).
bool StateRestore::isNotANumber (const juce::String& text)
{
    auto start = text.getCharPointer();

    while (*start == ' ' || (*start >= 9 && *start <= 13))
        ++start;

    return *start >= 128 || std::isnan (text.getDoubleValue());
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
