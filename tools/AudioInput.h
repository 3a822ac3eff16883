#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// An audio file opened for rendering: WAV, AIFF or FLAC, mono or stereo, together with
// the format it was read in, so that the result can be written the same way.
class AudioInput
{
public:
    // Fails with a message naming the file when it cannot be used.
    explicit AudioInput (const juce::File&);

    juce::AudioFormatReader& getReader() const;
    juce::AudioFormat& getFormat() const;

private:
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioFormat* format = nullptr;
};
