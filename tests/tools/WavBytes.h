#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <optional>

// WAV files written and read byte by byte, as the format describes them, so that a
// test can make what a library would refuse to write (a header that lies, a rate no
// one uses) and read back depths that JUCE's reader does not know.
namespace wavbytes
{
struct Layout
{
    int sampleRate = 44100;
    int bits = 16;
    bool floatingPoint = false;
    // The data chunk's size as the header gives it; -1 for the true size.
    juce::int64 declaredDataBytes = -1;
    // The speakers of a WAVE_FORMAT_EXTENSIBLE header; none for the plain header.
    std::optional<juce::uint32> channelMask {};
};

inline void putSample (juce::MemoryOutputStream& out, float sample, const Layout& layout)
{
    if (layout.floatingPoint)
    {
        if (layout.bits == 64)
            out.writeDouble (sample);
        else
            out.writeFloat (sample);

        return;
    }

    const auto scale = std::ldexp (1.0, layout.bits - 1);
    const auto value = static_cast<juce::int64> (juce::jlimit (-scale, scale - 1.0, std::round (sample * scale)));

    // Eight-bit WAV samples are unsigned.
    if (layout.bits == 8)
        out.writeByte (static_cast<char> (value + 128));
    else
        for (int byte = 0; byte < layout.bits / 8; ++byte)
            out.writeByte (static_cast<char> ((value >> (8 * byte)) & 0xff));
}

inline juce::MemoryBlock make (const juce::AudioBuffer<float>& samples, const Layout& layout)
{
    juce::MemoryOutputStream data;

    for (int i = 0; i < samples.getNumSamples(); ++i)
        for (int c = 0; c < samples.getNumChannels(); ++c)
            putSample (data, samples.getSample (c, i), layout);

    const auto blockAlign = samples.getNumChannels() * layout.bits / 8;
    const auto declared = layout.declaredDataBytes >= 0 ? layout.declaredDataBytes
                                                        : static_cast<juce::int64> (data.getDataSize());
    const auto tag = static_cast<short> (layout.floatingPoint ? 3 : 1);
    const auto formatBytes = layout.channelMask ? 40 : 16;
    juce::MemoryOutputStream file;
    file.write ("RIFF", 4);
    file.writeInt (static_cast<int> (std::min<juce::int64> (0xFFFFFFFFLL, 4 + 8 + formatBytes + 8 + declared)));
    file.write ("WAVEfmt ", 8);
    file.writeInt (formatBytes);
    file.writeShort (layout.channelMask ? static_cast<short> (0xFFFE) : tag);
    file.writeShort (static_cast<short> (samples.getNumChannels()));
    file.writeInt (layout.sampleRate);
    file.writeInt (static_cast<int> (static_cast<juce::int64> (layout.sampleRate) * blockAlign));
    file.writeShort (static_cast<short> (blockAlign));
    file.writeShort (static_cast<short> (layout.bits));

    if (layout.channelMask)
    {
        // Its size, the valid bits, the mask, and the sub-format: the plain tag in the
        // standard GUID's first bytes.
        file.writeShort (22);
        file.writeShort (static_cast<short> (layout.bits));
        file.writeInt (static_cast<int> (*layout.channelMask));
        file.writeShort (tag);
        file.write ("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 14);
    }

    file.write ("data", 4);
    file.writeInt (static_cast<int> (static_cast<juce::uint32> (declared)));
    file << data.getMemoryBlock();
    return file.getMemoryBlock();
}

inline void write (const juce::File& file, const juce::AudioBuffer<float>& samples, const Layout& layout)
{
    const auto bytes = make (samples, layout);
    file.replaceWithData (bytes.getData(), bytes.getSize());
}

struct Content
{
    Layout layout;
    juce::AudioBuffer<float> samples;
};

inline float getSample (juce::MemoryInputStream& in, const Layout& layout)
{
    if (layout.floatingPoint)
        return layout.bits == 64 ? static_cast<float> (in.readDouble()) : in.readFloat();

    if (layout.bits == 8)
        return static_cast<float> (static_cast<juce::uint8> (in.readByte()) - 128) / 128.0f;

    juce::int64 value = 0;

    for (int byte = 0; byte < layout.bits / 8; ++byte)
        value |= static_cast<juce::int64> (static_cast<juce::uint8> (in.readByte())) << (8 * byte);

    const auto signBit = juce::int64 { 1 } << (layout.bits - 1);
    return static_cast<float> (static_cast<double> ((value ^ signBit) - signBit) / static_cast<double> (signBit));
}

// The fmt and data chunks of a WAV file, WAVE_FORMAT_EXTENSIBLE too; an empty buffer
// when there are none.
inline Content read (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    juce::MemoryInputStream in (bytes, false);
    Content content;
    int channels = 0;
    in.setPosition (12);

    while (in.getNumBytesRemaining() >= 8)
    {
        char id[5] {};
        in.read (id, 4);
        const auto size = static_cast<juce::int64> (static_cast<juce::uint32> (in.readInt()));
        const auto next = in.getPosition() + size + (size & 1);

        if (juce::String (id) == "fmt ")
        {
            const auto tag = static_cast<juce::uint16> (in.readShort());
            channels = in.readShort();
            content.layout.sampleRate = in.readInt();
            in.skipNextBytes (6);
            content.layout.bits = in.readShort();
            auto subTag = tag;

            // The extensible header: its size and valid bits, the mask, then a sub-format
            // that begins with the plain tag.
            if (tag == 0xFFFE)
            {
                in.skipNextBytes (4);
                content.layout.channelMask = static_cast<juce::uint32> (in.readInt());
                subTag = static_cast<juce::uint16> (in.readShort());
            }

            content.layout.floatingPoint = subTag == 3;
        }
        else if (juce::String (id) == "data")
        {
            const auto frames = static_cast<int> (size / (channels * content.layout.bits / 8));
            content.layout.declaredDataBytes = size;
            content.samples.setSize (channels, frames);

            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c)
                    content.samples.setSample (c, i, getSample (in, content.layout));
        }

        in.setPosition (next);
    }

    return content;
}
} // namespace wavbytes
