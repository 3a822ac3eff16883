#include "tools/AudioOutput.h"

#include <cmath>

using juce::ConsoleApplication;

namespace
{
OutputFile& fileOf (void* user)
{
    return *static_cast<OutputFile*> (user);
}

// libsndfile hands back the user pointer given to sf_open_virtual, here the OutputFile, so the
// lambdas capture nothing and convert to plain function pointers. Their order must match the
// fields of SF_VIRTUAL_IO: length, seek, read, write, tell.
SF_VIRTUAL_IO callbacks()
{
    return {
        [] (void* user) -> sf_count_t { return fileOf (user).getLength(); },
        [] (sf_count_t offset, int whence, void* user) -> sf_count_t { return fileOf (user).seek (offset, whence); },
        [] (void* data, sf_count_t bytes, void* user) -> sf_count_t { return fileOf (user).read (data, bytes); },
        [] (const void* data, sf_count_t bytes, void* user) -> sf_count_t { return fileOf (user).write (data, bytes); },
        [] (void* user) -> sf_count_t { return fileOf (user).getPosition(); },
    };
}

SF_INFO infoFor (const SoundFileFormat& format, int sampleRate, int numChannels)
{
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = numChannels;
    info.format = format.getCode();
    return info;
}

const juce::File& checked (const juce::File& target, const SoundFileFormat& format, int sampleRate, int numChannels,
                           juce::int64 expectedFrames)
{
    const auto path = target.getFullPathName();

    // Programs choose a reader by the name's extension.
    if (! format.getExtensions().contains (target.getFileExtension(), true))
        ConsoleApplication::fail (path + " must end in " + format.getExtensions().joinIntoString (" or ")
                                  + ": it is written as a " + format.getName() + " file");

    // libsndfile writes integer PCM as plain AIFF, never as AIFF-C, whatever its input was.
    if (target.hasFileExtension (".aifc") && format.getName() == "AIFF" && format.getIntegerBits() > 0)
        ConsoleApplication::fail (path + " would be written as a plain AIFF file, not AIFF-C, as libsndfile writes "
                                  + format.getEncodingName() + ": give it a name that ends in .aiff or .aif");

    // libsndfile's Opus writer (1.2.0) leaves the last few hundred frames of a file
    // wrong, a click past full scale at the end of a steady tone.
    if ((format.getCode() & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS)
        ConsoleApplication::fail ("cannot write " + path + " as Ogg Opus: libsndfile's Opus writer gets the last "
                                  + "frames of a file wrong; convert the input to another format, such as FLAC, first");

    auto info = infoFor (format, sampleRate, numChannels);

    if (sf_format_check (&info) == 0)
        ConsoleApplication::fail ("cannot write " + path + " as a " + format.getName() + " file of "
                                  + format.getEncodingName() + " with " + juce::String (numChannels)
                                  + " channels at " + juce::String (sampleRate) + " Hz: the format does not take that");

    if (! format.canHold (expectedFrames, numChannels))
        ConsoleApplication::fail ("cannot write " + path + ": " + juce::String (expectedFrames) + " frames are more than a "
                                  + format.getName() + " file holds");

    return target;
}

// Rounded at the file's own depth and clipped, then left-aligned as libsndfile takes
// integers: a sample read from such a file is written back unchanged.
int toInteger (float sample, int bits)
{
    // At 16 bits the scale is 32768: 0.5 becomes 16384, then 16384 * 65536 = 1073741824, while 1.0
    // rounds to 32768 and is clipped to 32767. The sums are in double because float cannot hold
    // scale - 1 exactly at 32 bits.
    const auto scale = std::ldexp (1.0, bits - 1);
    const auto rounded = juce::jlimit (-scale, scale - 1.0, std::round (static_cast<double> (sample) * scale));
    return static_cast<int> (static_cast<juce::int64> (rounded) * (juce::int64 { 1 } << (32 - bits)));
}
} // namespace

AudioOutput::AudioOutput (const juce::File& target, const SoundFileFormat& formatToWrite, int sampleRate,
                          int channels, juce::int64 expectedFrames, const std::vector<int>& channelMap)
    : format (formatToWrite),
      file (checked (target, formatToWrite, sampleRate, channels, expectedFrames)),
      io (callbacks()),
      numChannels (channels)
{
    auto info = infoFor (format, sampleRate, numChannels);
    // libsndfile passes this address of the file member to the callbacks until sf_close, so the
    // object must stay in place; being non-copyable keeps it there.
    sndfile = sf_open_virtual (&io, SFM_WRITE, &info, &file);

    if (sndfile == nullptr)
        ConsoleApplication::fail ("cannot write " + file.getTarget().getFullPathName() + ": " + sf_strerror (nullptr));

    // Encodings that take floats wrap around past full scale unless told to clip.
    sf_command (sndfile, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    // Before the first frame, which writes the header.
    auto map = channelMap;

    if (! map.empty()
        && sf_command (sndfile, SFC_SET_CHANNEL_MAP_INFO, map.data(), static_cast<int> (map.size() * sizeof (int))) == SF_FALSE)
        ConsoleApplication::fail ("cannot write " + file.getTarget().getFullPathName() + " with the speaker positions "
                                  + "of its input's channels: libsndfile does not write them in a " + format.getName()
                                  + " file");
}

// Closing can still write through the callbacks, which works because the file member outlives the
// destructor's body. Nothing is committed here.
AudioOutput::~AudioOutput()
{
    if (sndfile != nullptr)
        sf_close (sndfile);
}

void AudioOutput::write (const juce::AudioBuffer<float>& buffer)
{
    const auto frames = buffer.getNumSamples();
    const auto bits = format.getIntegerBits();
    const auto samples = static_cast<size_t> (frames * numChannels);
    // One vector is filled and the other left empty, depending on whether the encoding is integer.
    // Shrinking a vector keeps its memory, so blocks of equal size allocate just once.
    integers.resize (bits > 0 ? samples : 0);
    floats.resize (bits > 0 ? 0 : samples);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* channel = buffer.getReadPointer (c);

        for (int i = 0; i < frames; ++i)
        {
            // Interleaved by frame: in stereo, frame 3 of the second channel goes to 3 * 2 + 1 =
            // 7.
            const auto index = static_cast<size_t> (i * numChannels + c);

            if (bits > 0)
                integers[index] = toInteger (channel[i], bits);
            else
                floats[index] = channel[i];
        }
    }

    const auto written = bits > 0 ? sf_writef_int (sndfile, integers.data(), frames)
                                  : sf_writef_float (sndfile, floats.data(), frames);

    if (written != frames)
        failIfLost (sf_strerror (sndfile));
}

void AudioOutput::finish()
{
    if (sndfile == nullptr)
        return;

    // Closing writes what the encoder holds and completes the header.
    const auto closed = sf_close (sndfile);
    // Cleared before a failure can be thrown, so that the destructor does not close the handle
    // twice and a second finish returns early.
    sndfile = nullptr;

    if (closed != SF_ERR_NO_ERROR)
        failIfLost (sf_error_number (closed));

    file.finish();
}

void AudioOutput::commit()
{
    finish();
    file.commit();
}

// Does not return normally: if file.finish() raises nothing, the fail after it does.
void AudioOutput::failIfLost (const juce::String& what)
{
    // The file's own failure, if there is one, says more than libsndfile's.
    file.finish();
    ConsoleApplication::fail ("cannot write " + file.getTarget().getFullPathName() + ": " + what);
}
