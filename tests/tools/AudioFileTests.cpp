#include "tests/tools/ToolHarness.h"
#include "tests/tools/WavBytes.h"

#include <algorithm>
#include <cstring>

using namespace toolharness;

namespace
{
struct ToolAudioFiles : ToolTest
{};

// The tool gets these as options and processDirectly gets them as they are; the comparisons hold
// only while both sides use the same set.
const Values processing { { "dry_wet", 0.5f }, { "buffer_size", 0.01f } };

// Noise as a file of that depth holds it, so that what the tool reads is known exactly.
juce::AudioBuffer<float> quantised (juce::AudioBuffer<float> samples, const wavbytes::Layout& layout)
{
    if (! layout.floatingPoint)
    {
        // Steps per unit: 128 at 8 bits, 32768 at 16. At 8 bits a sample of 0.3 becomes 38.4,
        // rounds to 38 and is kept as 0.296875. Floating-point files skip this, as they hold the
        // samples unrounded.
        const auto scale = std::ldexp (1.0f, layout.bits - 1);

        for (int c = 0; c < samples.getNumChannels(); ++c)
            for (int i = 0; i < samples.getNumSamples(); ++i)
                samples.setSample (c, i, std::round (samples.getSample (c, i) * scale) / scale);
    }

    return samples;
}

// The tail is in seconds here, while processDirectly takes it in frames, so each test has to keep
// the two in step: 0.1 s at 44100 Hz is 4410 frames.
juce::StringArray renderArguments (const juce::File& in, const juce::File& out, double tailSeconds)
{
    auto arguments = juce::StringArray { "render", in.getFullPathName(), out.getFullPathName(),
                                         "--tail", juce::String (tailSeconds) };
    arguments.addArray (options (processing));
    return arguments;
}
} // namespace

TEST_F (ToolAudioFiles, RendersTheFramesTheFileHoldsAndSaysWhenTheHeaderDisagrees)
{
    struct Row
    {
        const char* name;
        juce::int64 declaredDataBytes;
        int framesHeld;
        bool disagrees;
    };

    // A stereo 16-bit frame takes 4 bytes, so the second header promises 40000 frames where the
    // file holds 1000. In the last row -1 stands for no false size: its header has to agree with
    // the data.
    const Row rows[] {
        { "as a streaming recorder leaves it", 0xFFFFFFFFLL, 12000, true },
        { "cut short", 40000 * 4, 1000, true },
        { "truthful", -1, 3000, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const wavbytes::Layout layout { 44100, 16, false, row.declaredDataBytes };
        const auto input = quantised (noise (2, row.framesHeld), layout);
        wavbytes::write (file ("in.wav"), input, layout);

        const auto run = runTool (renderArguments (file ("in.wav"), file ("out.wav"), 0.1));
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // Checked in both directions: the truthful file must not bring up the warning either.
        EXPECT_EQ (run.output.contains ("does not match the file"), row.disagrees) << run.output;

        const auto output = read (file ("out.wav"));
        // The length follows the frames present, not the header: 12000 held plus 4410 of tail make
        // 16410.
        ASSERT_EQ (output.samples.getNumSamples(), row.framesHeld + 4410);
        EXPECT_LE (largestDifference (output.samples, processDirectly (input, 44100.0, processing, 512, 4410)),
                   1.0f / 32768.0f);
    }
}

TEST_F (ToolAudioFiles, ACompressedFileCutShortIsRenderedUpToTheCut)
{
    // One second of noise, so the header keeps saying 44100 frames after the cut.
    const auto input = quantised (noise (2, 44100), { 44100, 16, false });
    write (file ("whole.flac"), "FLAC", input, 44100.0, 16);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file ("whole.flac").loadFileAsData (bytes));
    // Its header still gives every frame.
    file ("cut.flac").replaceWithData (bytes.getData(), bytes.getSize() * 2 / 3);

    const auto run = runTool (renderArguments (file ("cut.flac"), file ("out.flac"), 0.0));
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("frames, not the 44100 its header gives")) << run.output;

    const auto output = read (file ("out.flac"));
    const auto frames = output.samples.getNumSamples();
    // How many frames survive in two thirds of the bytes depends on the encoder, so the test sets
    // only bounds, then requires the tool's message to name the very count found in the output.
    // With a tail of 0 the output length is that count.
    EXPECT_GT (frames, 44100 / 2);
    EXPECT_LT (frames, 44100);
    EXPECT_TRUE (run.output.contains ("holds " + juce::String (frames) + " frames")) << run.output;

    // The reference must end at the cut too, so only the first frames of the input are processed.
    juce::AudioBuffer<float> held (2, frames);

    for (int c = 0; c < 2; ++c)
        held.copyFrom (c, 0, input, c, 0, frames);

    EXPECT_LE (largestDifference (output.samples, processDirectly (held, 44100.0, processing, 512, 0)), 1.0f / 32768.0f);
}

// A FLAC written to a pipe cannot go back to give its length: its STREAMINFO says 0,
// unknown. It is rendered for the frames it holds, with its tail, and nothing is said
// unless decoding stops at an error, which is said without a length the header never gave.
TEST_F (ToolAudioFiles, AFlacWhoseHeaderGivesNoLengthIsRenderedWithoutAWarning)
{
    const auto input = quantised (noise (2, 20000), { 44100, 16, false });
    write (file ("known.flac"), "FLAC", input, 44100.0, 16);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file ("known.flac").loadFileAsData (bytes));
    auto* header = static_cast<juce::uint8*> (bytes.getData());
    // "fLaC", then STREAMINFO (block type 0), whose bytes 10 to 17 end in the 36-bit total.
    ASSERT_EQ (std::memcmp (header, "fLaC", 4), 0);
    ASSERT_EQ (header[4] & 0x7f, 0);
    header[21] &= 0xf0;
    std::fill (header + 22, header + 26, juce::uint8 { 0 });
    file ("unknown.flac").replaceWithData (bytes.getData(), bytes.getSize());
    file ("cut.flac").replaceWithData (bytes.getData(), bytes.getSize() * 2 / 3);

    const auto run = runTool (renderArguments (file ("unknown.flac"), file ("out.flac"), 0.1));
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // A sanitizer's build reports an overflow as a runtime error.
    EXPECT_FALSE (run.output.contains ("warning") || run.output.contains ("runtime error")) << run.output;
    const auto output = read (file ("out.flac"));
    ASSERT_EQ (output.samples.getNumSamples(), 20000 + 4410);
    EXPECT_LE (largestDifference (output.samples, processDirectly (input, 44100.0, processing, 512, 4410)), 1.0f / 32768.0f);

    const auto cut = runTool (renderArguments (file ("cut.flac"), file ("cut-out.flac"), 0.0));
    ASSERT_EQ (cut.exitCode, 0) << cut.output;
    const auto frames = read (file ("cut-out.flac")).samples.getNumSamples();
    EXPECT_GT (frames, 0);
    EXPECT_TRUE (cut.output.contains ("holds " + juce::String (frames) + " frames (")) << cut.output;
    EXPECT_FALSE (cut.output.contains ("its header gives")) << cut.output;
}

// libsndfile's Opus writer leaves the end of a file wrong: an Ogg Opus input, whose
// format the output would take, is refused before anything is written. Ogg Vorbis, in
// the same container, is rendered.
TEST_F (ToolAudioFiles, AnOpusOutputIsRefusedBeforeRendering)
{
    struct Row
    {
        const char* extension;
        int format;
        bool rendered;
    };
    const Row rows[] { { ".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, true }, { ".opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, false } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.extension);
        const auto in = file (juce::String ("in") + row.extension), out = file (juce::String ("out") + row.extension);
        writeWithLibsndfile (in, row.format, noise (2, 9600), 48000);
        const auto before = fileNames (folder);

        const auto run = runTool ({ "render", in.getFullPathName(), out.getFullPathName() });

        if (row.rendered)
        {
            ASSERT_EQ (run.exitCode, 0) << run.output;
            EXPECT_TRUE (out.existsAsFile());
        }
        else
        {
            EXPECT_NE (run.exitCode, 0);
            EXPECT_TRUE (run.output.contains ("cannot write " + out.getFullPathName() + " as Ogg Opus: libsndfile's Opus "
                                              + "writer gets the last frames of a file wrong"))
                << run.output;
            EXPECT_EQ (fileNames (folder), before);
        }
    }
}

TEST_F (ToolAudioFiles, KeepsEveryDepthAndEncodingOfTheInput)
{
    const wavbytes::Layout layouts[] {
        { 44100, 8, false },
        { 44100, 16, false },
        { 44100, 24, false },
        { 44100, 32, false },
        { 44100, 32, true },
        { 44100, 64, true },
    };

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (juce::String (layout.bits) + (layout.floatingPoint ? "-bit float" : "-bit integer"));
        // Varies the channel count along with the depth: 8 and 24 bits give 1 + 1 = 2 channels,
        // while 16, 32 and 64 give 1.
        const auto input = quantised (noise (1 + (layout.bits / 8) % 2, 2000), layout);
        wavbytes::write (file ("in.wav"), input, layout);

        const auto run = runTool (renderArguments (file ("in.wav"), file ("out.wav"), 0.05));
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto output = wavbytes::read (file ("out.wav"));
        EXPECT_EQ (output.layout.bits, layout.bits);
        EXPECT_EQ (output.layout.floatingPoint, layout.floatingPoint);
        EXPECT_EQ (output.layout.sampleRate, 44100);
        ASSERT_EQ (output.samples.getNumChannels(), input.getNumChannels());
        // The 0.05 s tail is 2205 frames at 44100 Hz.
        ASSERT_EQ (output.samples.getNumSamples(), 2000 + 2205);

        // Rounded at the file's depth; a float file holds the processor's floats.
        const auto step = layout.floatingPoint ? 0.0f : std::ldexp (1.0f, 1 - layout.bits);
        // Rounding to the nearest step is off by half a step at most: at 16 bits the step is
        // 1/32768 and the allowance 1/65536. The extra 1.0e-7 covers float arithmetic, and is all
        // that a float file is allowed.
        EXPECT_LE (largestDifference (output.samples, processDirectly (input, 44100.0, processing, 512, 2205)),
                   step / 2.0f + 1.0e-7f);
    }
}

TEST_F (ToolAudioFiles, TheDrySignalComesOutBitForBit)
{
    // Full scale both ways, where a writer that scales by 32767 and a reader that
    // divides by 32768 drift apart.
    juce::AudioBuffer<float> input (2, 4);
    // Each value is a whole number of 16-bit steps (-32768, 32767, 16384 and -1), so both 16 and
    // 24 bits hold it exactly and the comparison below can demand a difference of zero. The right
    // channel has them in reverse order, so swapped channels would show.
    const float values[] { -1.0f, 32767.0f / 32768.0f, 0.5f, -1.0f / 32768.0f };

    for (int i = 0; i < 4; ++i)
    {
        input.setSample (0, i, values[i]);
        input.setSample (1, i, values[3 - i]);
    }

    for (const auto bits : { 16, 24 })
    {
        SCOPED_TRACE (bits);
        wavbytes::write (file ("in.wav"), input, { 44100, bits, false });
        ASSERT_EQ (runTool ({ "render", file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName(),
                              "--dry_wet", "0" })
                       .exitCode,
                   0);

        const auto output = wavbytes::read (file ("out.wav"));
        // No tail is asked for, and the output must be just the four input frames.
        ASSERT_EQ (output.samples.getNumSamples(), 4);
        EXPECT_EQ (largestDifference (output.samples, input), 0.0f);
    }
}

TEST_F (ToolAudioFiles, ARateTheProcessorCannotRunAtIsRefusedByName)
{
    // An empty limit runs the tool as it is; otherwise the text is handed to runToolWithLimit,
    // which caps the resources the tool may use.
    struct Row
    {
        int sampleRate;
        const char* limit;
        const char* message;
    };

    // For the second row, 8 × 300000000 is 2400000000, above the 2147483647 that a 32-bit int
    // reaches.
    const Row rows[] {
        { 1, "", "cannot render at 1 Hz" },
        // Eight seconds of it would be more slots than an int counts.
        { 300000000, "", "cannot render at 300000000 Hz" },
        // Its 6 GB ring does not fit in 4 GB of address space.
        { 100000000, "-v 4000000", "cannot render at 100000000 Hz" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.sampleRate);

        // Only the row that needs a memory cap is skipped where none can be set; the other rates
        // are still checked.
        if (juce::String (row.limit).startsWith ("-v") && ! addressSpaceCanBeLimited)
            continue;

        wavbytes::write (file ("in.wav"), noise (1, 100), { row.sampleRate, 16, false });
        // Taken once the input is written and before the tool runs, so an output or a leftover
        // temporary file would show up as a difference.
        const auto before = fileNames (folder);
        const juce::StringArray arguments { "render", file ("in.wav").getFullPathName(),
                                            file ("out.wav").getFullPathName() };
        const auto run = juce::String (row.limit).isEmpty() ? runTool (arguments) : runToolWithLimit (row.limit, arguments);
        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.output.contains (row.message)) << run.output;
        EXPECT_EQ (fileNames (folder), before);
    }

    // The lowest rate the processor runs at is rendered.
    wavbytes::write (file ("in.wav"), noise (1, 100), { 2, 16, false });
    // Guards the other side of the limit: a check that refused too much would fail here, at 2 Hz,
    // just above the refused 1 Hz.
    EXPECT_EQ (runTool ({ "render", file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() }).exitCode, 0);
    EXPECT_EQ (wavbytes::read (file ("out.wav")).layout.sampleRate, 2);
}

TEST_F (ToolAudioFiles, WhatTheInputsFormatCannotHoldIsRefusedBeforeRendering)
{
    // An hour of tail at 300 kHz, stereo, 16 bits: 4.3 GB, past WAV's 32-bit sizes.
    wavbytes::write (file ("in.wav"), noise (2, 100), { 300000, 16, false });
    const auto before = fileNames (folder);

    const auto run = runTool ({ "render", file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName(),
                                "--tail", "3600" });
    EXPECT_NE (run.exitCode, 0);
    // 3600 s at 300000 Hz is 1080000000 frames, and the input's own 100 come on top. At 4 bytes a
    // frame that is 4320000400 bytes, while a 32-bit size ends at 4294967295.
    EXPECT_TRUE (run.output.contains ("1080000100 frames are more than a WAV file holds")) << run.output;
    EXPECT_EQ (fileNames (folder), before);
}

// The output's format is the input's: the speakers an extensible WAV names come out as
// they went in, and what libsndfile cannot write back (no speakers named at all, or
// AIFF-C of plain PCM under an .aifc name) is refused before anything is rendered.
TEST_F (ToolAudioFiles, TheOutputKeepsTheInputsChannelMapOrIsRefused)
{
    struct Row
    {
        juce::uint32 mask;
        int channels;
        bool rendered;
    };
    // Each rendered row has as many bits set in its mask as it has channels: 0x30 has two, 0x4 has
    // one. The last row names no speaker for its two channels and must be refused.
    const Row rows[] { { 0x3, 2, true }, { 0x30, 2, true }, { 0x600, 2, true }, { 0x4, 1, true }, { 0x0, 2, false } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String::toHexString (static_cast<int> (row.mask)));
        wavbytes::Layout layout;
        layout.channelMask = row.mask;
        wavbytes::write (file ("in.wav"), noise (row.channels, 1000), layout);
        // Removes the previous row's result. Otherwise the refused row would start with out.wav
        // already listed, and a file wrongly written over it would go unnoticed.
        file ("out.wav").deleteFile();
        const auto before = fileNames (folder);

        const auto run = runTool ({ "render", file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });

        if (row.rendered)
        {
            ASSERT_EQ (run.exitCode, 0) << run.output;
            // The mask must come back exactly; matching the channel count is not enough, since
            // three of the rows are stereo and differ only in the mask.
            EXPECT_EQ (wavbytes::read (file ("out.wav")).layout.channelMask, row.mask);
        }
        else
        {
            EXPECT_NE (run.exitCode, 0);
            EXPECT_TRUE (run.output.contains ("name no speaker positions")) << run.output;
            EXPECT_EQ (fileNames (folder), before);
        }
    }

    write (file ("in.aiff"), "AIFF", noise (2, 1000), 44100.0, 16);
    // Listed again because in.aiff has been added since the loop.
    const auto before = fileNames (folder);
    const auto named = runTool ({ "render", file ("in.aiff").getFullPathName(), file ("out.aifc").getFullPathName() });
    EXPECT_NE (named.exitCode, 0);
    EXPECT_TRUE (named.output.contains ("would be written as a plain AIFF file, not AIFF-C")) << named.output;
    EXPECT_EQ (fileNames (folder), before);
    // The same input under an .aif name is rendered, which shows that the refusal above came from
    // the output's name and not from the file read.
    EXPECT_EQ (runTool ({ "render", file ("in.aiff").getFullPathName(), file ("out.aif").getFullPathName() }).exitCode, 0);
}
