#pragma once

#include "tools/SoundFileFormat.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <sndfile.h>

#include <optional>

// An audio file opened for rendering, mono or stereo, in any format that libsndfile
// reads, together with that format, so that the result can be written the same way.
// Only the frames the file holds are read: a header that claims more or fewer than
// that is reported, not believed.
class AudioInput
{
public:
    // Fails with a message naming the file when it cannot be used.
    explicit AudioInput (const juce::File&);
    ~AudioInput();

    int getSampleRate() const;
    int getNumChannels() const;
    SoundFileFormat getFormat() const;

    // The speakers the channels are for, as libsndfile names them (SF_CHANNEL_MAP_...),
    // where the file says; empty where it does not.
    std::vector<int> getChannelMap() const;

    // The frames the header gives, as far as the file's size bears them out; none
    // where it leaves the length open, as a FLAC written to a pipe does.
    std::optional<juce::int64> getLengthInFrames() const;

    // Fills the block from the start, returning the frames read: fewer than the
    // block's length at the end of the file. A decoding error ends the file there,
    // as a file cut short ends where its data stops; getReadError() tells it.
    int read (juce::AudioBuffer<float>& block);

    // Empty unless reading stopped at an error.
    juce::String getReadError() const;

    // What the header says that the file's size does not bear out, one line each;
    // empty when they agree.
    juce::StringArray getHeaderDisagreements() const;

    const juce::File& getFile() const;

private:
    juce::File file;
    SF_INFO info {};
    int descriptor = -1;
    SNDFILE* sndfile = nullptr;
    std::vector<float> interleaved;
    juce::String readError;

    JUCE_DECLARE_NON_COPYABLE (AudioInput)
};
