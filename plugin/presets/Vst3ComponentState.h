#pragma once

#include <juce_core/juce_core.h>

// The plug-in's VST3 component as a preset file names and carries it, as JUCE's VST3
// wrapper (JUCE_VST3_CAN_REPLACE_VST2 off) makes it: its class id, and the state its
// getState writes and its setState reads back.
class Vst3ComponentState
{
public:
    // The component's class id as the SDK writes it into a preset file: 32 hex digits.
    static juce::String classId();

    // The processor's block followed by the wrapper's private data: eight zero bytes,
    // a value tree "JUCEPrivateData" holding the bypass (off), the tree's size in
    // eight bytes and the identifier's text, as the wrapper's getStateInformation
    // appends them for a processor that has no bypass parameter of its own.
    static juce::MemoryBlock of (const juce::MemoryBlock& processorState);
};
