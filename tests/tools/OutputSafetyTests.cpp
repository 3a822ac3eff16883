#include "tests/tools/ToolHarness.h"
#include "tests/tools/ToolProcess.h"
#include "tests/tools/WavBytes.h"

#include <thread>

#include <unistd.h>

using namespace toolharness;

namespace
{
// A good input, a saved state, an older output of each kind, and links and a
// folder to spell those files in other ways.
struct ToolOutputSafety : ToolTest
{
    ToolOutputSafety()
    {
        write (file ("in.wav"), "WAV", noise (2, 20000), 44100.0, 16);
        EXPECT_EQ (runTool ({ "render", path ("in.wav"), path ("first.wav"), "--save-state", path ("saved.state") }).exitCode, 0);
        file ("first.wav").deleteFile();
        file ("old.wav").replaceWithText ("earlier audio");
        file ("old.png").replaceWithText ("earlier picture");
        file ("sub").createDirectory();
        EXPECT_EQ (::symlink (path ("in.wav").toRawUTF8(), path ("link.wav").toRawUTF8()), 0);
        EXPECT_EQ (::symlink ("out.wav", path ("dangling.wav").toRawUTF8()), 0);
        EXPECT_EQ (::link (path ("in.wav").toRawUTF8(), path ("hard.wav").toRawUTF8()), 0);
    }

    // Spelled as given after the folder, so that "./" and "../" reach the tool.
    juce::String path (const juce::String& name) const
    {
        return folder.getFullPathName() + "/" + name;
    }

    // Every word after the command that is not an option's name is a file here.
    juce::StringArray resolve (const std::vector<const char*>& arguments) const
    {
        juce::StringArray resolved { arguments.front() };

        for (size_t i = 1; i < arguments.size(); ++i)
        {
            const juce::String argument (arguments[i]);
            resolved.add (argument.startsWith ("--") ? argument : path (argument));
        }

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

    mode_t modeOf (const juce::String& name) const
    {
        struct stat status
        {};
        ::lstat (path (name).toRawUTF8(), &status);
        return status.st_mode & 07777;
    }
};

struct Row
{
    std::vector<const char*> arguments;
    const char* message;
};
} // namespace

TEST_F (ToolOutputSafety, TwoNamesForOneFileAreRefusedBeforeAnythingIsReadOrWritten)
{
    const Row rows[] {
        { { "render", "in.wav", "in.wav" }, "IN and OUT are the same file" },
        { { "render", "in.wav", "./in.wav" }, "IN and OUT are the same file" },
        { { "render", "in.wav", "sub/../in.wav" }, "IN and OUT are the same file" },
        { { "render", "in.wav", "link.wav" }, "IN and OUT are the same file" },
        { { "render", "in.wav", "hard.wav" }, "IN and OUT are the same file" },
        { { "render", "in.wav", "out.wav", "--save-state", "in.wav" }, "IN and --save-state are the same file" },
        { { "render", "in.wav", "out.wav", "--save-state", "sub/../out.wav" }, "OUT and --save-state are the same file" },
        { { "render", "in.wav", "dangling.wav", "--save-state", "out.wav" }, "OUT and --save-state are the same file" },
        { { "render", "in.wav", "old.wav", "--state", "old.wav" }, "OUT and --state are the same file" },
        { { "render", "in.wav", "out.wav", "--state", "saved.state", "--save-state", "./saved.state" },
          "--state and --save-state are the same file" },
    };

    for (const auto& row : rows)
        expectFailureLeavingEverything (resolve (row.arguments), row.message);
}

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

TEST_F (ToolOutputSafety, AReadOnlyFileOrAFolderIsNotReplaced)
{
    ASSERT_EQ (::chmod (path ("old.wav").toRawUTF8(), 0444), 0);
    ASSERT_EQ (::chmod (path ("old.png").toRawUTF8(), 0444), 0);
    file ("folder.wav").createDirectory();
    file ("folder.png").createDirectory();
    file ("folder.state").createDirectory();

    const Row rows[] {
        { { "render", "in.wav", "old.wav" }, "it is read-only" },
        { { "render", "in.wav", "out.wav", "--save-state", "old.wav" }, "it is read-only" },
        { { "snapshot", "old.png" }, "it is read-only" },
        { { "render", "in.wav", "folder.wav" }, "it is a folder" },
        { { "render", "in.wav", "out.wav", "--save-state", "folder.state" }, "it is a folder" },
        { { "snapshot", "folder.png" }, "it is a folder" },
    };

    for (const auto& row : rows)
        expectFailureLeavingEverything (resolve (row.arguments), row.message);
}

TEST_F (ToolOutputSafety, ALinkStaysALinkAndItsTargetGetsTheOutput)
{
    file ("sub/real.wav").replaceWithText ("earlier audio");
    ASSERT_EQ (::symlink (path ("sub/real.wav").toRawUTF8(), path ("out.wav").toRawUTF8()), 0);
    // A chain, relative, ending where no file is yet.
    ASSERT_EQ (::symlink ("sub/chain.wav", path ("chain.wav").toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("new.wav", path ("sub/chain.wav").toRawUTF8()), 0);

    for (const auto* name : { "out.wav", "chain.wav" })
        ASSERT_EQ (runTool ({ "render", path ("in.wav"), path (name) }).exitCode, 0) << name;

    EXPECT_EQ (file ("out.wav").getNativeLinkedTarget(), path ("sub/real.wav"));
    EXPECT_EQ (file ("chain.wav").getNativeLinkedTarget(), "sub/chain.wav");
    EXPECT_EQ (file ("sub/chain.wav").getNativeLinkedTarget(), "new.wav");

    for (const auto* target : { "sub/real.wav", "sub/new.wav" })
        EXPECT_EQ (read (file (target)).samples.getNumSamples(), 20000) << target;
}

TEST_F (ToolOutputSafety, AReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask)
{
    for (const mode_t mode : { 0600u, 0640u, 0755u, 0604u })
    {
        SCOPED_TRACE (juce::String::toHexString (static_cast<int> (mode)));
        file ("old.wav").replaceWithText ("earlier audio");
        file ("old.state").replaceWithText ("earlier state");
        ASSERT_EQ (::chmod (path ("old.wav").toRawUTF8(), mode), 0);
        ASSERT_EQ (::chmod (path ("old.state").toRawUTF8(), mode), 0);

        ASSERT_EQ (runTool ({ "render", path ("in.wav"), path ("old.wav"), "--save-state", path ("old.state") }).exitCode, 0);
        EXPECT_EQ (modeOf ("old.wav"), mode);
        EXPECT_EQ (modeOf ("old.state"), mode);
        EXPECT_EQ (read (file ("old.wav")).samples.getNumSamples(), 20000);
    }

    const auto mask = ::umask (0);
    ::umask (mask);
    ASSERT_EQ (runTool ({ "render", path ("in.wav"), path ("new.wav") }).exitCode, 0);
    EXPECT_EQ (modeOf ("new.wav"), 0666 & ~mask);
}

// Every signal that ends the tool, from the terminal's (Ctrl-C, Ctrl-\\, the terminal
// closing) to a CPU time limit's and a fault's, which a handler can catch.
TEST_F (ToolOutputSafety, AnInterruptRemovesThePartialFilesAndEndsAsTheSignalDoes)
{
    write (file ("long.wav"), "WAV", noise (2, 48000), 48000.0, 16);

    for (const auto signalNumber : ToolProcess::signalsSent)
    {
        // A fault is AddressSanitizer's to report, with a status of its own.
        if (signalNumber == SIGPIPE || (signalNumber == SIGSEGV && builtWithAddressSanitizer))
            continue;

        SCOPED_TRACE (signalNumber);
        const auto before = contentsOf (folder);
        // An hour of tail: far longer than the test waits.
        ToolProcess tool ({ "render", path ("long.wav"), path ("old.wav"), "--save-state", path ("saved.state"),
                            "--tail", "3600" });

        // Both unfinished files exist once audio is on its way.
        const auto partialAudio = [this] {
            for (const auto& name : fileNames (folder))
                if (name.startsWith (".old.wav.") && file (name).getSize() > 0)
                    return true;

            return false;
        };

        for (int wait = 0; wait < 6000 && ! partialAudio(); ++wait)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        ASSERT_TRUE (partialAudio());
        EXPECT_GT (fileNames (folder).size(), static_cast<int> (before.size()));

        tool.send (signalNumber);
        const auto status = tool.wait();
        ASSERT_TRUE (WIFSIGNALED (status)) << status;
        EXPECT_EQ (WTERMSIG (status), signalNumber);
        EXPECT_TRUE (contentsOf (folder) == before) << fileNames (folder).joinIntoString (" ");
    }
}

// The folder the outputs go to, moved away or removed while the tool renders into it
// (held at its warning about the input's header, once both files are begun): the render
// fails by name and leaves nothing, in the folder moved or in one put in its place;
// interrupted instead, it removes its files from where the folder went.
TEST_F (ToolOutputSafety, AFolderMovedOrRemovedDuringARenderKeepsNothingOfIt)
{
    // Named at more length than a held pipe has room for, so that the tool waits at the
    // warning that names it.
    const auto lying = file (juce::String::repeatedString ("d", 250) + "/" + juce::String::repeatedString ("e", 250)
                             + "/lying.wav");
    ASSERT_TRUE (lying.getParentDirectory().createDirectory());
    ASSERT_GT (lying.getFullPathName().getNumBytesAsUTF8(), static_cast<size_t> (ToolProcess::roomInHeldPipe));
    wavbytes::write (lying, noise (2, 20000), { 44100, 16, false, 0xFFFFFFFFLL });

    struct FolderRow
    {
        const char* name;
        bool moved, replaced;
        int signalNumber; // 0: the render goes on to its end
    };
    const FolderRow rows[] {
        { "moved", true, false, 0 },
        { "moved, and another made in its place", true, true, 0 },
        { "removed", false, false, 0 },
        { "moved, then interrupted", true, false, SIGTERM },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto outputs = file ("outputs"), moved = file ("moved");
        ASSERT_TRUE (outputs.createDirectory());
        ToolProcess tool ({ "render", lying.getFullPathName(), outputs.getChildFile ("out.wav").getFullPathName(),
                            "--save-state", outputs.getChildFile ("out.state").getFullPathName() },
                          ToolProcess::ErrorOutput::heldNearlyFull);

        for (int wait = 0; wait < 6000 && fileNames (outputs).size() < 2; ++wait)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        ASSERT_EQ (fileNames (outputs).size(), 2) << fileNames (outputs).joinIntoString (" ");
        ASSERT_TRUE (row.moved ? outputs.moveFileTo (moved) : outputs.deleteRecursively());

        if (row.replaced)
        {
            ASSERT_TRUE (outputs.createDirectory());
        }

        if (row.signalNumber != 0)
            tool.send (row.signalNumber);

        const auto messages = tool.readErrorOutput();
        const auto status = tool.wait();

        if (row.signalNumber != 0)
        {
            ASSERT_TRUE (WIFSIGNALED (status)) << status;
            EXPECT_EQ (WTERMSIG (status), row.signalNumber);
        }
        else
        {
            ASSERT_TRUE (WIFEXITED (status)) << status;
            EXPECT_NE (WEXITSTATUS (status), 0);
            EXPECT_TRUE (messages.contains ("its folder was moved or removed while it was being written")) << messages;
        }

        for (const auto& where : { outputs, moved })
            EXPECT_TRUE (fileNames (where).isEmpty()) << where.getFileName() << ": " << fileNames (where).joinIntoString (" ");

        outputs.deleteRecursively();
        moved.deleteRecursively();
    }
}

// Error output that nobody can read, closed or a pipe whose reader has gone (stderr
// into a `head` that has ended): the tool's warning about a file cut short goes
// nowhere, and the render is finished and its file in place, with nothing left over.
TEST_F (ToolOutputSafety, ErrorOutputThatNobodyReadsDoesNotEndARender)
{
    write (file ("whole.flac"), "FLAC", noise (2, 44100), 44100.0, 16);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file ("whole.flac").loadFileAsData (bytes));
    // Its header still gives every frame, so the tool has something to say.
    file ("cut.flac").replaceWithData (bytes.getData(), bytes.getSize() * 2 / 3);
    ASSERT_TRUE (runTool ({ "render", path ("cut.flac"), path ("said.flac") }).output.contains ("its header gives"));

    for (const auto errorOutput : { ToolProcess::ErrorOutput::closed, ToolProcess::ErrorOutput::brokenPipe })
    {
        SCOPED_TRACE (static_cast<int> (errorOutput));
        file ("out.flac").deleteFile();
        const auto before = fileNames (folder);
        ToolProcess tool ({ "render", path ("cut.flac"), path ("out.flac") }, errorOutput);
        const auto status = tool.wait();

        ASSERT_TRUE (WIFEXITED (status)) << status;
        EXPECT_EQ (WEXITSTATUS (status), 0);
        auto expected = before;
        expected.add ("out.flac");
        expected.sort (false);
        EXPECT_EQ (fileNames (folder), expected);
        EXPECT_EQ (read (file ("out.flac")).samples.getNumSamples(), read (file ("said.flac")).samples.getNumSamples());
    }
}

// Another user's file in a sticky folder, such as /tmp, which the tool run as somebody
// else cannot rename over: refused before anything is rendered, so that the saved
// state that would have been replaced first is left as it was.
TEST_F (ToolOutputSafety, AFileItCouldNotReplaceIsRefusedBeforeEitherOutputIsReplaced)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files to other users takes root";

    constexpr uid_t nobody = 65534, someoneElse = 12345;
    const auto sticky = file ("sticky");
    ASSERT_TRUE (sticky.createDirectory());
    ASSERT_EQ (::chmod (sticky.getFullPathName().toRawUTF8(), 01777), 0);
    const auto theirs = sticky.getChildFile ("theirs.wav"), mine = sticky.getChildFile ("mine.state");
    ASSERT_TRUE (theirs.replaceWithText ("their audio") && mine.replaceWithText ("my earlier state"));
    ASSERT_EQ (::chown (theirs.getFullPathName().toRawUTF8(), someoneElse, someoneElse), 0);
    ASSERT_EQ (::chown (mine.getFullPathName().toRawUTF8(), nobody, nobody), 0);
    ASSERT_EQ (::chmod (theirs.getFullPathName().toRawUTF8(), 0666), 0);

    const auto before = fileNames (sticky);
    const auto run = runCommand ({ "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", QUILLBRAMBLE_TOOL,
                                   "render", path ("in.wav"), theirs.getFullPathName(),
                                   "--save-state", mine.getFullPathName() });

    EXPECT_NE (run.exitCode, 0);
    EXPECT_TRUE (run.output.contains ("belongs to another user")) << run.output;
    EXPECT_EQ (fileNames (sticky), before);
    EXPECT_EQ (theirs.loadFileAsString(), "their audio");
    EXPECT_EQ (mine.loadFileAsString(), "my earlier state");
}
