#include "tests/tools/ToolHarness.h"

#include <thread>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace toolharness;

namespace
{
// Writes into a FIFO once a reader has opened it, then closes it: the reader's end.
void feed (const juce::File& fifo, const juce::MemoryBlock& bytes)
{
    const auto descriptor = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE (descriptor, 0);
    const auto* from = static_cast<const char*> (bytes.getData());

    for (size_t left = bytes.getSize(); left > 0;)
    {
        const auto written = ::write (descriptor, from, left);
        if (written <= 0)
            break;
        from += written;
        left -= static_cast<size_t> (written);
    }

    ::close (descriptor);
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    return bytes;
}

struct ToolStreams : ToolTest
{
    // The tool reading `bytes` from a FIFO, fed by a writer that goes once it is done.
    toolharness::Run renderFromFifo (const juce::MemoryBlock& bytes, const juce::String& extension)
    {
        const auto fifo = file ("stream" + extension);
        EXPECT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
        std::thread writer ([&] { feed (fifo, bytes); });
        const auto run = runTool ({ "render", fifo.getFullPathName(), file ("streamed" + extension).getFullPathName() });
        writer.join();
        fifo.deleteFile();
        return run;
    }
};

} // namespace

// From a pipe, a FIFO or a device, the tool reads what the stream holds to its end, as
// it reads a file: the render is the file's, with nothing said of its header.
TEST_F (ToolStreams, AStreamIsReadToItsEndAsAFileIs)
{
    struct Row
    {
        const char* extension;
        int format;
    };
    const Row rows[] { { ".wav", SF_FORMAT_WAV }, { ".w64", SF_FORMAT_W64 }, { ".caf", SF_FORMAT_CAF } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.extension);
        const auto in = file (juce::String ("in") + row.extension), out = file (juce::String ("out") + row.extension);
        writeWithLibsndfile (in, row.format | SF_FORMAT_PCM_16, noise (2, 30000), 44100);
        const auto bytes = bytesOf (in);

        const auto fromFile = runTool ({ "render", in.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (fromFile.exitCode, 0) << fromFile.output;
        const auto fromStream = renderFromFifo (bytes, row.extension);
        ASSERT_EQ (fromStream.exitCode, 0) << fromStream.output;
        EXPECT_FALSE (fromStream.output.contains ("warning")) << fromStream.output;
        EXPECT_EQ (bytesOf (file (juce::String ("streamed") + row.extension)), bytesOf (out));
    }
}

// A state from a pipe, as `--state <(...)` gives it, is read as from its file; a file
// past any saved state's size is refused by name, even one that never ends.
TEST_F (ToolStreams, AStateIsReadFromAStreamAndBounded)
{
    write (file ("in.wav"), "WAV", noise (2, 5000), 44100.0, 16);
    ASSERT_EQ (runTool ({ "render", file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName(), "--feedback", "0.7", "--save-state",
                          file ("saved.state").getFullPathName() })
                   .exitCode,
               0);

    const auto fifo = file ("state.fifo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto state = bytesOf (file ("saved.state"));
    std::thread writer ([&] { feed (fifo, state); });
    const auto piped = runTool ({ "render", file ("in.wav").getFullPathName(), file ("piped.wav").getFullPathName(), "--state", fifo.getFullPathName() });
    writer.join();
    ASSERT_EQ (piped.exitCode, 0) << piped.output;
    EXPECT_EQ (bytesOf (file ("piped.wav")), bytesOf (file ("out.wav")));

    const auto endless = runTool ({ "render", file ("in.wav").getFullPathName(), file ("endless.wav").getFullPathName(), "--state", "/dev/zero" });
    EXPECT_NE (endless.exitCode, 0);
    EXPECT_TRUE (endless.output.contains ("cannot read the state file /dev/zero: it holds more than 16.0 MB"))
        << endless.output;
    EXPECT_FALSE (file ("endless.wav").exists());
}

// A device is no stream of audio: one that never ends (/dev/zero), one that holds
// nothing (/dev/null), a terminal (/dev/stdin at a prompt). Each is refused before
// anything is read from it; under a limit on the files the tool makes, a device read
// on and on would end the run with that instead of hanging it.
TEST_F (ToolStreams, ADeviceIsRefusedBeforeAnythingIsRead)
{
    const auto terminal = ::posix_openpt (O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE (terminal, 0);
    ASSERT_EQ (::grantpt (terminal), 0);
    ASSERT_EQ (::unlockpt (terminal), 0);
    const juce::String terminalName (::ptsname (terminal));
    // End of input, as Ctrl-D at the start of a line gives it, for a reader that reads.
    ASSERT_EQ (::write (terminal, "\x04", 1), 1);

    struct Row
    {
        juce::String device;
        const char* message;
    };
    const Row rows[] {
        { "/dev/zero", "cannot read /dev/zero: it is a device, not an audio file, a pipe or a FIFO" },
        { "/dev/null", "cannot read /dev/null: it is a device, not an audio file, a pipe or a FIFO" },
        { terminalName, "it is a terminal: pipe the audio in, or give its file" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.device);
        const auto before = fileNames (folder);
        const auto run = runToolWithLimit ("-f 20480", { "render", row.device, file ("out.wav").getFullPathName() });
        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.output.contains (row.message)) << run.output;
        EXPECT_EQ (fileNames (folder), before);
    }

    ::close (terminal);
}
