#pragma once

#include "tools/OutputFile.h"
#include "tools/SoundFileFormat.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <sndfile.h>

#include <vector>

// An audio file written through libsndfile onto an OutputFile, so that every byte the
// library writes is checked and the file appears only when it is complete.
class AudioOutput
{
public:
    // Fails with a message, before any file is made, when the format cannot be written
    // with these details (Opus, which libsndfile writes wrong, not at all) or cannot
    // hold that many frames, or when the target's name
    // does not end in one of the format's extensions; and before any audio is written,
    // when the format cannot carry the channel map given (none: the format's default).
    AudioOutput (const juce::File& target, const SoundFileFormat&, int sampleRate, int numChannels,
                 juce::int64 expectedFrames, const std::vector<int>& channelMap = {});
    ~AudioOutput();

    void write (const juce::AudioBuffer<float>&);

    // Completes the file and fails if any of it did not reach the disk.
    void finish();

    // Finishes if that has not been done, then moves the file onto the target.
    void commit();

private:
    void failIfLost (const juce::String& what);

    SoundFileFormat format;
    OutputFile file;
    SF_VIRTUAL_IO io;
    SNDFILE* sndfile = nullptr;
    int numChannels;
    std::vector<int> integers;
    std::vector<float> floats;

    JUCE_DECLARE_NON_COPYABLE (AudioOutput)
};
