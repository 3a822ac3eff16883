#include "tests/tools/ToolHarness.h"

using namespace toolharness;

namespace
{
// Fixtures every case can name: "in.wav" and "in.flac" are good files.
struct ToolErrors : ToolTest
{
    ToolErrors()
    {
        write (file ("in.wav"), "WAV", noise (2, 1000), 44100.0, 16);
        // A readable WAV file with one channel more than a render takes, so the complaint is about
        // its channels, not its content.
        write (file ("three.wav"), "WAV", noise (3, 1000), 44100.0, 16);
        write (file ("in.flac"), "FLAC", noise (1, 1000), 44100.0, 16);
        file ("text.wav").replaceWithText ("not audio");
        // Folders whose names end like files: the tool has to look at what the path is, not just
        // at its ending.
        file ("folder.wav").createDirectory();
        file ("folder.state").createDirectory();
    }

    // File names stand for their paths in the folder.
    juce::StringArray resolve (const std::vector<const char*>& arguments) const
    {
        juce::StringArray resolved;

        for (juce::String argument : arguments)
        {
            // The endings decide, with case, what counts as a file: "demo", "--tail" and "1.5"
            // pass through unchanged. A row with another ending, such as ".jpg", needs it added
            // here, or the tool gets a bare name that is relative to its working directory.
            const auto isFile = argument.endsWith (".wav") || argument.endsWith (".flac") || argument.endsWith (".png")
                                || argument.endsWith (".gif") || argument.endsWith (".state");
            resolved.add (isFile ? file (argument).getFullPathName() : argument);
        }

        return resolved;
    }
};

struct ErrorCase
{
    std::vector<const char*> arguments;
    // A part of the expected output, not the whole: "cannot read " stops before the path, which is
    // only known at run time.
    const char* message;
};

// Each writes, or would write, "out.wav" or "out.png".
const ErrorCase errorCases[] {
    { { "render", "three.wav", "out.wav" }, "three.wav has 3 channels: only mono and stereo files can be rendered" },
    { { "render", "text.wav", "out.wav" }, "cannot read " },
    { { "render", "missing.wav", "out.wav" }, "cannot find " },
    { { "render", "folder.wav", "out.wav" }, "folder.wav: it is a folder, not an audio file" },
    { { "render", "in.flac", "out.wav" }, "out.wav must end in .flac: it is written as a FLAC file" },
    { { "render", "in.wav", "out.wav", "--dry_wet", "1.5" }, "--dry_wet must be between 0 and 1, not 1.5" },
    { { "render", "in.wav", "out.wav", "--buffer_size", "0" }, "--buffer_size must be between 0.0001 and 3.9, not 0" },
    { { "render", "in.wav", "out.wav", "--read_speed=-4.5" }, "--read_speed must be between -4 and 4, not -4.5" },
    { { "render", "in.wav", "out.wav", "--feedback", "nan" }, "--feedback must be between 0 and 1, not nan" },
    // Numbers past what a float or a double holds are still numbers, out of range.
    { { "render", "in.wav", "out.wav", "--feedback", "1e50" }, "--feedback must be between 0 and 1, not 1e50" },
    { { "render", "in.wav", "out.wav", "--read_offset", "-1e400" }, "--read_offset must be between -1 and 1, not -1e400" },
    { { "render", "in.wav", "out.wav", "--tail", "1e400" }, "--tail must be between 0 and 3600 seconds, not 1e400" },
    { { "render", "in.wav", "out.wav", "--block", "99999999999999999999" },
      "--block must be between 1 and 65536, not 99999999999999999999" },
    { { "render", "in.wav", "out.wav", "--nb_head", "two" }, "--nb_head needs a number, not 'two'" },
    { { "render", "in.wav", "out.wav", "--head_ratio" }, "--head_ratio needs a value" },
    { { "render", "in.wav", "out.wav", "--block", "0" }, "--block must be between 1 and 65536, not 0" },
    { { "render", "in.wav", "out.wav", "--block", "1.5" }, "--block needs a whole number, not '1.5'" },
    { { "render", "in.wav", "out.wav", "--tail", "-1" }, "--tail must be between 0 and 3600 seconds, not -1" },
    { { "render", "in.wav", "out.wav", "--speed", "2" }, "unknown option --speed" },
    { { "render", "in.wav" }, "missing arguments" },
    { { "render", "in.wav", "out.wav", "--state", "missing.state" }, "cannot read the state file " },
    { { "render", "in.wav", "out.wav", "--state", "in.flac" }, "in.flac is not a saved Quillbramble state" },
    { { "render", "in.wav", "out.wav", "--state", "folder.state" }, "folder.state: it is a folder" },
    { { "render", "in.wav", "out.wav", "--save-state", "missing/saved.state" }, "cannot write " },
    { { "render", "in.wav", "out.wav", "--preset", "Glide" },
      "--preset: there is no preset 'Glide'; the presets are glide, freeze, reverse-fan" },
    { { "render", "in.wav", "out.wav", "--preset", "glide", "--state", "in.flac" },
      "--state and --preset each give every parameter: give one of them" },
    { { "snapshot", "out.png", "--size", "499" }, "--size must be between 500 and 4096, not 499" },
    { { "snapshot", "out.png", "--nb_head", "5" }, "--nb_head must be between 1 and 4, not 5" },
    { { "snapshot", "out.gif" }, "out.gif must end in .png, .jpg or .jpeg" },
    { { "demo", "in.wav" }, "cannot create the folder " },
    { { "mix", "in.wav", "out.wav" }, "unknown command mix" },
};
} // namespace

TEST_F (ToolErrors, EachBadInputFailsWithItsMessageAndLeavesNothing)
{
    // Taken once, before the loop, so a file left behind by one row also fails the rows after it.
    const auto before = fileNames (folder);

    for (const auto& row : errorCases)
    {
        const auto arguments = resolve (row.arguments);
        SCOPED_TRACE (arguments.joinIntoString (" "));

        const auto run = runTool (arguments);
        // These checks do not stop the test, so one failing row still lets the rest run; the trace
        // above says which row it was.
        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.output.contains (row.message)) << run.output;
        EXPECT_EQ (fileNames (folder), before);
    }
}

TEST_F (ToolErrors, AFailedRenderLeavesAnExistingOutputAsItWas)
{
    // Text rather than audio is enough, since only an untouched file still reads "earlier".
    file ("out.wav").replaceWithText ("earlier");

    EXPECT_NE (runTool (resolve ({ "render", "three.wav", "out.wav" })).exitCode, 0);
    EXPECT_EQ (file ("out.wav").loadFileAsString(), "earlier");
}
