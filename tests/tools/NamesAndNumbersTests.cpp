/*
 * Runs the tool on names and numbers at the edges of what it accepts, then reads back what it
 * wrote. Names go in as UTF-8 and as long as the file system allows, numbers go in too small for a
 * float, and snapshots are checked against the ending of their name. Saved values are read by
 * loading the state file into a processor of the test's own, not by examining the audio.
 */
#include "tests/tools/ToolHarness.h"

using namespace toolharness;

namespace
{
struct ToolNamesAndNumbers : ToolTest
{};

// JUCE's String takes a plain char pointer as ASCII, so names with bytes above 127 have to be
// decoded here first.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// Returns void because ASSERT_TRUE needs it. A failed read ends this function only: the test goes
// on, with the processor as it was.
void restore (QuillbrambleProcessor& processor, const juce::File& state)
{
    juce::MemoryBlock block;
    ASSERT_TRUE (state.loadFileAsData (block));
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}
} // namespace

TEST_F (ToolNamesAndNumbers, NamesAreTakenAsUtf8)
{
    const auto sub = file (utf8 ("m\xc3\xbasica"));
    sub.createDirectory();
    const auto in = sub.getChildFile (utf8 ("\xc3\xbc.wav"));
    write (in, "WAV", noise (1, 1000), 44100.0, 16);

    const auto run = runTool ({ "render", in.getFullPathName(), sub.getChildFile (utf8 ("Caf\xc3\xa9.wav")).getFullPathName(),
                                "--save-state", sub.getChildFile (utf8 ("\xc3\xa9tat.state")).getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The whole listing in code point order, C (U+0043), é (U+00E9), ü (U+00FC), so a misspelt or
    // leftover file fails too.
    EXPECT_EQ (fileNames (sub).joinIntoString (" "), utf8 ("Caf\xc3\xa9.wav \xc3\xa9tat.state \xc3\xbc.wav"));
    EXPECT_EQ (read (sub.getChildFile (utf8 ("Caf\xc3\xa9.wav"))).samples.getNumSamples(), 1000);

    // Messages name such files as they are spelled.
    const auto missing = sub.getChildFile (utf8 ("\xc3\xb6.wav")).getFullPathName();
    const auto failed = runTool ({ "render", missing, file ("out.wav").getFullPathName() });
    EXPECT_NE (failed.exitCode, 0);
    EXPECT_TRUE (failed.output.contains ("cannot find " + missing)) << failed.output;
}

// Any name the file system takes: outputs whose names reach its limit of 255 bytes,
// in ASCII and in three-byte characters, and an input whose path is past the 1023
// bytes that libsndfile takes itself.
TEST_F (ToolNamesAndNumbers, NamesAsLongAsTheFileSystemTakesWork)
{
    juce::String deep;
    // Six levels of 201 bytes make 1206, past 1023 wherever the test folder is, while each level's
    // name stays under 255.
    for (int level = 0; level < 6; ++level)
        deep += juce::String::repeatedString ("d", 200) + "/";
    const auto in = file (deep + "in.wav");
    ASSERT_TRUE (in.getParentDirectory().createDirectory());
    ASSERT_GT (in.getFullPathName().getNumBytesAsUTF8(), 1023u);
    write (in, "WAV", noise (2, 1000), 44100.0, 16);

    // In bytes: 251 + 4 = 255; 83 * 3 + 4 = 253, as one more character would make 256; 80 * 3 + 3
    // + 4 = 247.
    const juce::String names[] { juce::String::repeatedString ("a", 251) + ".wav",
                                 juce::String::repeatedString (utf8 ("\xe9\x9f\xb3"), 83) + ".wav",
                                 juce::String::repeatedString (utf8 ("\xe9\x9f\xb3"), 80) + "abc.wav" };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.getNumBytesAsUTF8());
        const auto out = file ("out").getChildFile (name);
        ASSERT_TRUE (file ("out").createDirectory());
        const auto run = runTool ({ "render", in.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (read (out).samples.getNumSamples(), 1000);
        // The folder is made anew for each name, so this one entry also shows that no temporary
        // file stayed behind.
        EXPECT_EQ (fileNames (file ("out")).joinIntoString (" "), name);
        file ("out").deleteRecursively();
    }
}

TEST_F (ToolNamesAndNumbers, ANumberTooSmallForAFloatIsTheNearestFloat)
{
    write (file ("in.wav"), "WAV", noise (1, 1000), 44100.0, 16);

    struct Row
    {
        const char* id;
        const char* given;
        float saved;
    };

    // 1e-50 and 1e-400 are 0 to a float and a double; 1e-40 is a float's denormal.
    const Row rows[] {
        { "feedback", "1e-50", 0.0f },
        { "read_offset", "-1e-400", 0.0f },
        { "dry_wet", "1e-40", 1e-40f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.given);
        const auto run = runTool ({ "render", file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName(),
                                    "--" + juce::String (row.id), row.given,
                                    "--save-state", file ("saved.state").getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        // A new processor for each row, so that no value carries over from the row before.
        QuillbrambleProcessor restored;
        restore (restored, file ("saved.state"));
        EXPECT_NEAR (harness::plain (restored, row.id), row.saved, 1e-6f);
    }
}

TEST_F (ToolNamesAndNumbers, ASnapshotIsWrittenInTheFormatItsNameSays)
{
    struct Row
    {
        const char* name;
        std::vector<juce::uint8> signature;
    };

    const Row rows[] {
        { "editor.png", { 0x89, 'P', 'N', 'G' } },
        { "editor.jpg", { 0xFF, 0xD8, 0xFF } },
        { "editor.JPEG", { 0xFF, 0xD8, 0xFF } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_EQ (runTool ({ "snapshot", file (row.name).getFullPathName(), "--size", "500" }).exitCode, 0);

        juce::MemoryBlock bytes;
        file (row.name).loadFileAsData (bytes);
        // Also stops here when the file could not be loaded, before the loop reads past the end of
        // an empty block.
        ASSERT_GT (bytes.getSize(), row.signature.size());

        // MemoryBlock gives plain chars, which may be signed: without the cast 0x89 could compare
        // as a negative number.
        for (size_t i = 0; i < row.signature.size(); ++i)
            EXPECT_EQ (static_cast<juce::uint8> (bytes[i]), row.signature[i]) << i;

        const auto image = juce::ImageFileFormat::loadFrom (file (row.name));
        EXPECT_EQ (image.getWidth(), 500);
        EXPECT_EQ (image.getHeight(), 500);
    }
}
