/*
 * Holds the table of channel formats and builds plug-in type codes from it. A format's place in
 * the table gives its letter, and typeCode packs two such letters behind a fixed 'j' and a letter
 * for the kind.
 */
#include "tests/aax/StemFormat.h"

namespace aax
{
namespace
{
std::vector<StemFormat> makeFormats()
{
    using Set = juce::AudioChannelSet;
    // clang-format off
    const Set sets[] {
        Set::mono(),          Set::stereo(),          Set::createLCR(),           Set::createLCRS(),
        Set::quadraphonic(),  Set::create5point0(),   Set::create5point1(),       Set::create6point0(),
        Set::create6point1(), Set::create7point0SDDS(), Set::create7point1SDDS(), Set::create7point0(),
        Set::create7point1(), Set::create7point0point2(), Set::create7point1point2(),
        Set::ambisonic (1),   Set::ambisonic (2),     Set::ambisonic (3),
    };
    // clang-format on

    std::vector<StemFormat> formats;
    auto letter = 'a';

    // Letters follow position, 'a' to 'r' for the 18 sets, so inserting or moving a set changes
    // the codes of those after it.
    for (const auto& set : sets)
        formats.push_back ({ set, letter++ });

    return formats;
}

// Packs the first character into the highest byte: kind 'c' with mono in ('a') and stereo out
// ('b') gives "jcab".
std::uint32_t typeCode (char kind, const StemFormat& input, const StemFormat& output) noexcept
{
    return (static_cast<std::uint32_t> ('j') << 24) | (static_cast<std::uint32_t> (kind) << 16)
           | (static_cast<std::uint32_t> (input.letter) << 8) | static_cast<std::uint32_t> (output.letter);
}
} // namespace

const std::vector<StemFormat>& StemFormat::all()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const auto formats = makeFormats();
    return formats;
}

std::uint32_t StemFormat::nativeTypeCode (const StemFormat& input, const StemFormat& output) noexcept
{
    return typeCode ('c', input, output);
}

std::uint32_t StemFormat::offlineTypeCode (const StemFormat& input, const StemFormat& output) noexcept
{
    return typeCode ('y', input, output);
}
} // namespace aax
