#pragma once

#include "tools/OutputFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// An audio file that appears only when it is complete (see OutputFile).
class AudioOutput
{
public:
    // Fails with a message when the format cannot write these details, or when the
    // target's name does not end in one of the format's extensions.
    AudioOutput (const juce::File& target, juce::AudioFormat&, double sampleRate, int numChannels, int bitsPerSample);

    void write (const juce::AudioBuffer<float>&);

    // Finishes the file and moves it onto the target.
    void commit();

private:
    juce::File target;
    OutputFile file;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};
