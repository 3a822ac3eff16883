/*
 * Splits a libsndfile format code with libsndfile's own masks and answers each question from the
 * container or the encoding bits. Container names and extensions come from the local table first,
 * then from libsndfile's description; encoding names come straight from libsndfile. Sample sizes
 * and the size limit are worked out from the code and constants here, with no file opened.
 */
#include "tools/SoundFileFormat.h"

#include <sndfile.h>

#include <optional>

namespace
{
struct Container
{
    int major;
    const char* name;
    const char* extensions;
};

// The containers whose names and extensions the tool knows better than libsndfile's
// one extension each; any other takes libsndfile's.
// clang-format off
const Container containers[] {
    { SF_FORMAT_WAV, "WAV", ".wav .bwf" },    { SF_FORMAT_WAVEX, "WAV", ".wav" },
    { SF_FORMAT_RF64, "RF64", ".rf64 .wav" }, { SF_FORMAT_W64, "Wave64", ".w64" },
    { SF_FORMAT_AIFF, "AIFF", ".aiff .aif .aifc" }, { SF_FORMAT_FLAC, "FLAC", ".flac" },
    { SF_FORMAT_CAF, "CAF", ".caf" },         { SF_FORMAT_AU, "AU", ".au .snd" },
    { SF_FORMAT_OGG, "Ogg", ".ogg .oga .opus" }, { SF_FORMAT_MPEG, "MP3", ".mp3" },
};
// clang-format on

std::optional<Container> knownContainer (int format)
{
    // The mask drops encoding and byte order, so SF_FORMAT_WAV | SF_FORMAT_PCM_24 matches the
    // SF_FORMAT_WAV row.
    for (const auto& container : containers)
        if (container.major == (format & SF_FORMAT_TYPEMASK))
            return container;

    return {};
}

// Pass container bits or encoding bits alone: given both, libsndfile describes the container.
SF_FORMAT_INFO describe (int format)
{
    // Zeroed so that name and extension are null when libsndfile does not know the format, which
    // the callers test for.
    SF_FORMAT_INFO info {};
    info.format = format;
    sf_command (nullptr, SFC_GET_FORMAT_INFO, &info, sizeof (info));
    return info;
}

juce::String nameOf (int format)
{
    const auto info = describe (format);
    return info.name != nullptr ? juce::String (info.name) : "format 0x" + juce::String::toHexString (format);
}

// Bytes per sample of the encodings with a fixed size, 0 for the others.
int bytesPerSample (int format)
{
    // clang-format off
    switch (format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW:    return 1;
        case SF_FORMAT_PCM_16:  return 2;
        case SF_FORMAT_PCM_24:  return 3;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:   return 4;
        case SF_FORMAT_DOUBLE:  return 8;
        default:                return 0;
            // clang-format on
    }
}

// Room left in a 32-bit size for the header's own chunks.
constexpr juce::int64 largest32BitData = 0xFFFFFFFFLL - 65536;
} // namespace

SoundFileFormat::SoundFileFormat (int format)
    : code (format)
{
}

int SoundFileFormat::getCode() const
{
    return code;
}

juce::String SoundFileFormat::getName() const
{
    if (const auto known = knownContainer (code))
        return known->name;

    return nameOf (code & SF_FORMAT_TYPEMASK);
}

juce::StringArray SoundFileFormat::getExtensions() const
{
    if (const auto known = knownContainer (code))
        return juce::StringArray::fromTokens (known->extensions, false);

    const auto info = describe (code & SF_FORMAT_TYPEMASK);
    return { "." + juce::String (info.extension != nullptr ? info.extension : "audio") };
}

juce::String SoundFileFormat::getEncodingName() const
{
    return nameOf (code & SF_FORMAT_SUBMASK);
}

int SoundFileFormat::getIntegerBits() const
{
    // clang-format off
    switch (code & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:  return 8;
        case SF_FORMAT_PCM_16:  return 16;
        case SF_FORMAT_PCM_24:  return 24;
        case SF_FORMAT_PCM_32:  return 32;
        // Float, double, mu-law and A-law end here too: bytesPerSample gives them a size, but they
        // are not integer PCM.
        default:                return 0;
            // clang-format on
    }
}

bool SoundFileFormat::canHold (juce::int64 frames, int numChannels) const
{
    const auto major = code & SF_FORMAT_TYPEMASK;

    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_AIFF)
        return true;

    // Dividing the limit, rather than multiplying frames, cannot overflow. Stereo 24-bit takes 2 *
    // 3 = 6 bytes a frame, so 4294901759 / 6 allows 715816959 frames. An encoding without a fixed
    // size counts as one byte a sample, which also keeps the divisor above zero as long as
    // numChannels is at least 1.
    return frames <= largest32BitData / (numChannels * juce::jmax (1, bytesPerSample (code)));
}
