#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace aax
{
// A channel format the host offers for a plug-in's main input or output, in the
// order in which the host proposes them: mono, stereo, then the wider formats.
struct StemFormat
{
    juce::AudioChannelSet channels;

    // The letter that stands for the format in a plug-in type code: 'a' for the
    // first format, 'b' for the second, and so on.
    char letter;

    static const std::vector<StemFormat>& all();

    // Native ("jc..") and offline ("jy..") type codes of a configuration, from its
    // main input and output formats.
    static std::uint32_t nativeTypeCode (const StemFormat& input, const StemFormat& output) noexcept;
    static std::uint32_t offlineTypeCode (const StemFormat& input, const StemFormat& output) noexcept;
};
} // namespace aax
