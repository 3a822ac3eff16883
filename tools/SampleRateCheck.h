#pragma once

#include <juce_core/juce_core.h>

// The processor ignores a rate it cannot run at and goes on at the one it had: a
// render at such a rate would sound wrong with nothing said. This refuses the rate
// first, with the processor's own limits and the memory its ring takes at that rate.
class SampleRateCheck
{
public:
    // Fails with a message naming the rate and the file it comes from.
    static void require (int sampleRate, const juce::File& source);
};
