#include "plugin/FactoryPresets.h"
#include "tests/tools/ToolHarness.h"

using namespace toolharness;

namespace
{
// Every parameter away from its default, with a read offset, whose smoothing runs once
// per block, so that a render cut into blocks differently from the host sounds different.
// clang-format off
const Values distinct { { "dry_wet", 0.6f },     { "read_speed", 0.5f },  { "buffer_size", 0.05f },
                        { "feedback", 0.5f },    { "read_offset", 0.1f }, { "head_ratio", -1.5f },
                        { "nb_head", 3.0f } };
// clang-format on

struct DirectCase
{
    const char* name;
    int channels;
    double sampleRate;
    Values values;
    int blockSize; // 0: the tool's default, without --block
    double tailSeconds; // 0: without --tail
};

// Low rates keep the files small: the read pointer starts two seconds behind and only
// plays audio once it has caught up, so the input lasts three seconds.
// clang-format off
const DirectCase directCases[] {
    { "mono", 1, 8000.0, distinct, 64, 0.5 },
    { "stereo", 2, 12000.0, distinct, 100, 0.25 },
    { "stereo, default block of 512 and no tail", 2, 11025.0,
      { { "dry_wet", 0.5f }, { "buffer_size", 0.01f }, { "read_offset", 0.2f } }, 0, 0.0 },
};
// clang-format on

struct ToolRender : ToolTest
{};

void restore (QuillbrambleProcessor& processor, const juce::File& state)
{
    juce::MemoryBlock block;
    ASSERT_TRUE (state.loadFileAsData (block));
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}
} // namespace

TEST_F (ToolRender, EqualsTheProcessorDrivenDirectly)
{
    for (const auto& row : directCases)
    {
        SCOPED_TRACE (row.name);
        const auto input = noise (row.channels, static_cast<int> (3.0 * row.sampleRate));
        write (file ("in.wav"), "WAV", input, row.sampleRate, 32);

        auto arguments = juce::StringArray { "render", file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() };
        arguments.addArray (options (row.values));

        if (row.blockSize > 0)
            arguments.addArray ({ "--block", juce::String (row.blockSize) });

        if (row.tailSeconds > 0.0)
            arguments.addArray ({ "--tail", juce::String (row.tailSeconds) });

        const auto run = runTool (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // Not a terminal here, so no progress bar.
        EXPECT_FALSE (run.output.contains ("rendering")) << run.output;

        const auto output = read (file ("out.wav"));
        const auto tailFrames = static_cast<int> (row.tailSeconds * row.sampleRate);
        const auto blockSize = row.blockSize > 0 ? row.blockSize : 512;
        const auto expected = processDirectly (input, row.sampleRate, row.values, blockSize, tailFrames);
        ASSERT_EQ (output.samples.getNumChannels(), row.channels);
        ASSERT_EQ (output.samples.getNumSamples(), input.getNumSamples() + tailFrames);
        EXPECT_EQ (output.sampleRate, row.sampleRate);
        EXPECT_EQ (largestDifference (output.samples, expected), 0.0f);

        // The case tells block sizes apart, so the equality above holds the tool to its own.
        EXPECT_GT (largestDifference (expected, processDirectly (input, row.sampleRate, row.values, blockSize + 1,
                                                                 tailFrames)),
                   0.01f);
    }
}

TEST_F (ToolRender, WritesTheInputsFormatAndBitDepth)
{
    struct Row
    {
        const char* format;
        int bitsPerSample, channels;
        const char* inputName;
        const char* outputName;
    };

    const Row rows[] {
        // clang-format off
        { "WAV", 16, 2, "in.wav", "out.wav" },    { "WAV", 24, 1, "in.wav", "out.wav" },
        { "AIFF", 16, 1, "in.aiff", "out.aiff" }, { "AIFF", 24, 2, "in.aiff", "out.aif" },
        { "FLAC", 16, 2, "in.flac", "out.flac" }, { "FLAC", 24, 1, "in.flac", "out.flac" },
        // Read by its content.
        { "FLAC", 16, 1, "flac.wav", "out.flac" },
    };
    // clang-format on

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.format) + " " + juce::String (row.bitsPerSample) + " bits, "
                      + juce::String (row.channels) + " channels, " + row.inputName + " to " + row.outputName);
        const auto in = file (row.inputName);
        write (in, row.format, noise (row.channels, 2000), 44100.0, row.bitsPerSample);
        const auto input = read (in);

        const auto run = runTool ({ "render", in.getFullPathName(), file (row.outputName).getFullPathName(),
                                    "--dry_wet", "0.5", "--buffer_size", "0.01", "--tail", "0.1" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto output = read (file (row.outputName));
        EXPECT_EQ (output.formatName, input.formatName);
        EXPECT_EQ (output.bitsPerSample, row.bitsPerSample);
        EXPECT_EQ (output.sampleRate, 44100.0);
        ASSERT_EQ (output.samples.getNumChannels(), row.channels);
        ASSERT_EQ (output.samples.getNumSamples(), 2000 + 4410);

        // The processed input, to within the output's rounding.
        const auto expected = processDirectly (input.samples, 44100.0, { { "dry_wet", 0.5f }, { "buffer_size", 0.01f } },
                                               512, 4410);
        EXPECT_LE (largestDifference (output.samples, expected), 1.0f / static_cast<float> (1 << (row.bitsPerSample - 1)));
        file (row.outputName).deleteFile();
    }
}

TEST_F (ToolRender, StateRoundTrip)
{
    write (file ("in.wav"), "WAV", noise (2, 2000), 48000.0, 32);
    const auto in = file ("in.wav").getFullPathName();

    auto withValues = juce::StringArray { "render", in, file ("values.wav").getFullPathName(),
                                          "--save-state", file ("saved.state").getFullPathName() };
    withValues.addArray (options (distinct));
    ASSERT_EQ (runTool (withValues).exitCode, 0);

    // The saved block holds the values given.
    QuillbrambleProcessor restored;
    restore (restored, file ("saved.state"));

    for (const auto& [id, value] : distinct)
        EXPECT_FLOAT_EQ (harness::plain (restored, id), value) << id;

    // Loaded, it renders the same.
    ASSERT_EQ (runTool ({ "render", in, file ("state.wav").getFullPathName(),
                          "--state", file ("saved.state").getFullPathName() })
                   .exitCode,
               0);
    EXPECT_EQ (largestDifference (read (file ("values.wav")).samples, read (file ("state.wav")).samples), 0.0f);

    // A value given beside the state wins over the state's.
    ASSERT_EQ (runTool ({ "render", in, file ("override.wav").getFullPathName(),
                          "--state", file ("saved.state").getFullPathName(), "--dry_wet", "0.25",
                          "--save-state", file ("override.state").getFullPathName() })
                   .exitCode,
               0);
    restore (restored, file ("override.state"));
    EXPECT_FLOAT_EQ (harness::plain (restored, "dry_wet"), 0.25f);
    EXPECT_FLOAT_EQ (harness::plain (restored, "nb_head"), 3.0f);
}

// Each factory preset, named on the command line and listed in the help, renders as the
// processor does with the table's values, whatever values are given beside it winning.
TEST_F (ToolRender, RendersEachFactoryPresetByName)
{
    const auto help = runTool ({ "help" });
    const auto rate = 8000.0;
    const auto input = noise (2, static_cast<int> (3.0 * rate));
    write (file ("in.wav"), "WAV", input, rate, 32);

    for (const auto& preset : factoryPresets::table)
    {
        SCOPED_TRACE (preset.key);
        EXPECT_TRUE (help.output.contains (preset.key)) << help.output;

        const auto run = runTool ({ "render", file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName(),
                                    "--preset", preset.key, "--nb_head", "2" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        Values values;
        for (size_t i = 0; i < parameters::count; ++i)
            values.emplace_back (parameters::table[i].id, preset.values[i]);
        values.emplace_back (parameters::id::headCount, 2.0f);

        EXPECT_EQ (largestDifference (read (file ("out.wav")).samples, processDirectly (input, rate, values, 512, 0)), 0.0f);
    }
}
