#include "tests/tools/ToolHarness.h"

using namespace toolharness;

namespace
{
// A good input, a saved state and an older output of each kind.
struct ToolOutputSafety : ToolTest
{
    ToolOutputSafety()
    {
        write (file ("in.wav"), "WAV", noise (2, 20000), 44100.0, 16);
        EXPECT_EQ (runTool ({ "render", path ("in.wav"), path ("first.wav"), "--save-state", path ("saved.state") }).exitCode, 0);
        file ("first.wav").deleteFile();
        file ("old.wav").replaceWithText ("earlier audio");
        file ("old.png").replaceWithText ("earlier picture");
    }

    // Spelled as given after the folder, so that "./" and "../" reach the tool.
    juce::String path (const juce::String& name) const
    {
        return folder.getFullPathName() + "/" + name;
    }

    juce::StringArray resolve (const std::vector<const char*>& arguments) const
    {
        juce::StringArray resolved;

        for (juce::String argument : arguments)
            resolved.add (argument.containsChar ('.') ? path (argument) : argument);

        return resolved;
    }

    void expectFailureLeavingEverything (const juce::StringArray& arguments, const char* message,
                                         const juce::String& limit = {})
    {
        SCOPED_TRACE (limit + " " + arguments.joinIntoString (" "));
        const auto before = contentsOf (folder);
        const auto run = limit.isEmpty() ? runTool (arguments) : runToolWithLimit (limit, arguments);
        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.output.contains (message)) << run.output;
        EXPECT_TRUE (contentsOf (folder) == before) << fileNames (folder).joinIntoString (" ");
    }
};
} // namespace

// A file size limit fails every write past it, as a full disk does.
TEST_F (ToolOutputSafety, AFailedWriteLeavesNoTemporaryFileAndEveryOlderFileAsItWas)
{
    file ("demo").createDirectory();
    file ("demo/signal.wav").replaceWithText ("earlier signal");

    struct LimitRow
    {
        const char* limit;
        std::vector<const char*> arguments;
    };

    const LimitRow rows[] {
        // The state, the first file written, fails.
        { "-f 0", { "render", "in.wav", "old.wav", "--save-state", "saved.state" } },
        // The state (334 bytes) fits, the audio does not.
        { "-f 1", { "render", "in.wav", "old.wav", "--save-state", "saved.state" } },
        { "-f 1", { "render", "in.wav", "new.wav" } },
        { "-f 8", { "snapshot", "old.png" } },
        { "-f 8", { "demo", "demo" } },
    };

    for (const auto& row : rows)
        expectFailureLeavingEverything (resolve (row.arguments), "File too large", row.limit);
}
