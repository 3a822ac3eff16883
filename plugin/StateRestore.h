#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Makes a restored tree the parameter tree's state. The framework's replaceState
// connects each parameter to the last child whose "id" names it, whatever its tag,
// but it would give a parameter that no child names its default value instead of
// keeping the current one, and it would pass a "value" of "nan" through the clamping
// to the parameter and the engine, whose heads would then read outside the ring.
class StateRestore
{
public:
    // Does nothing unless the tree's type is the parameter tree's, ignoring case.
    static void apply (juce::AudioProcessorValueTreeState&, juce::ValueTree restored);

private:
    static void readNotANumberAsZero (const juce::AudioProcessorValueTreeState&, juce::ValueTree& restored);
    static bool isNotANumber (const juce::String&);
    static void addMissingChildren (juce::AudioProcessorValueTreeState&, juce::ValueTree& restored);
    static void writeValuesInUse (juce::AudioProcessorValueTreeState&);
};
