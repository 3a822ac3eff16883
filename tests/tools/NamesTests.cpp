/*
 * Renders a file with a non-ASCII name, in a folder with one, and checks that outputs and error
 * messages keep the spelling. The helper and the test body match those in
 * NamesAndNumbersTests.cpp; the unnamed namespace and a fixture name of its own let the two be
 * linked together.
 */
#include "tests/tools/ToolHarness.h"

using namespace toolharness;

namespace
{
struct ToolNames : ToolTest {};

juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}
} // namespace

TEST_F (ToolNames, NamesAreTakenAsUtf8)
{
    const auto sub = file (utf8 ("m\xc3\xbasica"));
    sub.createDirectory();
    const auto in = sub.getChildFile (utf8 ("\xc3\xbc.wav"));
    write (in, "WAV", noise (1, 1000), 44100.0, 16);

    const auto run = runTool ({ "render", in.getFullPathName(), sub.getChildFile (utf8 ("Caf\xc3\xa9.wav")).getFullPathName(),
                                "--save-state", sub.getChildFile (utf8 ("\xc3\xa9tat.state")).getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (fileNames (sub).joinIntoString (" "), utf8 ("Caf\xc3\xa9.wav \xc3\xa9tat.state \xc3\xbc.wav"));
    EXPECT_EQ (read (sub.getChildFile (utf8 ("Caf\xc3\xa9.wav"))).samples.getNumSamples(), 1000);

    // Messages name such files as they are spelled.
    const auto missing = sub.getChildFile (utf8 ("\xc3\xb6.wav")).getFullPathName();
    // The folder exists, so it is the file itself that cannot be found.
    const auto failed = runTool ({ "render", missing, file ("out.wav").getFullPathName() });
    EXPECT_NE (failed.exitCode, 0);
    EXPECT_TRUE (failed.output.contains ("cannot find " + missing)) << failed.output;
}
