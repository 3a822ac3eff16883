/*
 * Puts a sample rate through three checks in order: the processor's minimum, the length of its
 * ring, and the memory that ring takes. ConsoleApplication::fail throws, so each check runs only
 * when the ones before it have passed, and a normal return means the rate passed them all.
 */
#include "tools/SampleRateCheck.h"

#include "engine/Quillbramble.h"
#include "tools/FreeMemory.h"

void SampleRateCheck::require (int sampleRate, const juce::File& source)
{
    const auto rate = juce::String (sampleRate) + " Hz";
    const auto from = " (" + source.getFullPathName() + ")";

    if (sampleRate < ostra::Quillbramble::minimumSampleRate)
        juce::ConsoleApplication::fail ("cannot render at " + rate + from + ": the processor runs at "
                                        + juce::String (ostra::Quillbramble::minimumSampleRate) + " Hz or more");

    const auto slots = ostra::Quillbramble::ringSlotsFor (sampleRate);

    // Zero slots must stop here: it would make the byte count below zero, which says nothing about
    // memory.
    if (slots == 0)
        juce::ConsoleApplication::fail ("cannot render at " + rate + from
                                        + ": the processor's eight-second ring cannot be that long");

    // Two channels of floats.
    const auto bytes = static_cast<juce::int64> (slots) * 2 * static_cast<juce::int64> (sizeof (float));

    if (! FreeMemory::canAllocate (bytes))
        juce::ConsoleApplication::fail ("cannot render at " + rate + from + ": the processor's ring takes "
                                        + juce::File::descriptionOfSizeInBytes (bytes)
                                        + " at that rate, and that memory cannot be had");
}
