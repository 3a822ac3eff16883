#pragma once

#include <juce_core/juce_core.h>

// What a libsndfile format code (container, encoding and byte order) means for the
// tool: the name it is called by, the names a file of it may end in, and what that
// container can hold.
class SoundFileFormat
{
public:
    explicit SoundFileFormat (int format);

    int getCode() const;

    // "WAV", "FLAC", ...: the container's name.
    juce::String getName() const;

    // ".wav", ...: every extension that programs take for the container.
    juce::StringArray getExtensions() const;

    // "Signed 24 bit PCM", ...: the encoding's name.
    juce::String getEncodingName() const;

    // The bits of an integer PCM encoding, 0 for any other.
    int getIntegerBits() const;

    // Whether frames of numChannels fit in the container, whose sizes are 32-bit
    // numbers in WAV and AIFF.
    bool canHold (juce::int64 frames, int numChannels) const;

private:
    int code;
};
