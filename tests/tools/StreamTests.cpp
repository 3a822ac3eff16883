#include "tests/tools/ToolHarness.h"

#include <sndfile.h>

#include <thread>

#include <fcntl.h>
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
    // Noise as a 16-bit file of a libsndfile format, written by libsndfile itself.
    void writeWithLibsndfile (const juce::File& to, int format)
    {
        SF_INFO info {};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = format | SF_FORMAT_PCM_16;
        auto* sound = sf_open (to.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
        ASSERT_NE (sound, nullptr) << sf_strerror (nullptr);
        const auto samples = noise (2, 30000);
        std::vector<float> interleaved;

        for (int i = 0; i < samples.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                interleaved.push_back (samples.getSample (c, i));

        EXPECT_EQ (sf_writef_float (sound, interleaved.data(), samples.getNumSamples()), samples.getNumSamples());
        sf_close (sound);
    }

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
        writeWithLibsndfile (in, row.format);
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
