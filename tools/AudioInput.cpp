#include "tools/AudioInput.h"

#include "tools/StreamSpool.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using juce::ConsoleApplication;

namespace
{
// A device gives no end (/dev/zero) or no audio (/dev/null, a terminal): only a pipe, a
// FIFO or a socket is read as a stream.
void requireStream (int descriptor, const struct stat& status, const juce::String& path)
{
    if (::isatty (descriptor))
        ConsoleApplication::fail ("cannot read " + path + ": it is a terminal: pipe the audio in, or give its file");

    if (! S_ISFIFO (status.st_mode) && ! S_ISSOCK (status.st_mode))
        ConsoleApplication::fail ("cannot read " + path + ": it is a device, not an audio file, a pipe or a FIFO");
}
} // namespace

AudioInput::AudioInput (const juce::File& input)
    : file (input)
{
    const auto path = file.getFullPathName();

    if (file.isDirectory())
        ConsoleApplication::fail ("cannot read " + path + ": it is a folder, not an audio file");

    if (! file.existsAsFile())
        ConsoleApplication::fail ("cannot find " + path);

    // By descriptor: libsndfile copies a path it opens itself into 1024 bytes, and
    // the system takes longer ones. By content, not by the name's extension. A terminal
    // opened does not become the tool's own.
    descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOCTTY);

    if (descriptor < 0)
        ConsoleApplication::fail ("cannot read " + path + ": " + juce::String (std::strerror (errno)));

    struct stat status = {};

    // A stream cannot be measured or read twice, and libsndfile reads one for the
    // frames its header gives, none where the header leaves them open (as a CAF
    // written on the fly does): it is read as the file it is spooled into.
    if (::fstat (descriptor, &status) == 0 && ! S_ISREG (status.st_mode))
    {
        requireStream (descriptor, status, path);
        const auto spooled = StreamSpool::spool (descriptor, path);
        ::close (descriptor);
        descriptor = spooled;
    }

    sndfile = sf_open_fd (descriptor, SFM_READ, &info, SF_FALSE);

    if (sndfile == nullptr)
    {
        ::close (descriptor);
        ConsoleApplication::fail ("cannot read " + path + ": " + sf_strerror (nullptr));
    }

    if (info.channels < 1 || info.channels > 2)
        ConsoleApplication::fail (path + " has " + juce::String (info.channels)
                                  + " channels: only mono and stereo files can be rendered");
}

AudioInput::~AudioInput()
{
    if (sndfile != nullptr)
        sf_close (sndfile);

    if (descriptor >= 0)
        ::close (descriptor);
}

int AudioInput::getSampleRate() const
{
    return info.samplerate;
}

int AudioInput::getNumChannels() const
{
    return info.channels;
}

SoundFileFormat AudioInput::getFormat() const
{
    return SoundFileFormat (info.format);
}

std::vector<int> AudioInput::getChannelMap() const
{
    std::vector<int> map (static_cast<size_t> (info.channels));
    const auto bytes = static_cast<int> (map.size() * sizeof (int));

    if (sf_command (sndfile, SFC_GET_CHANNEL_MAP_INFO, map.data(), bytes) == SF_FALSE)
        map.clear();

    return map;
}

std::optional<juce::int64> AudioInput::getLengthInFrames() const
{
    // libsndfile's mark for a length it was not given.
    if (info.frames == SF_COUNT_MAX)
        return {};

    return info.frames;
}

int AudioInput::read (juce::AudioBuffer<float>& block)
{
    if (readError.isNotEmpty())
        return 0;

    const auto frames = block.getNumSamples();
    interleaved.resize (static_cast<size_t> (frames * info.channels));
    const auto got = static_cast<int> (sf_readf_float (sndfile, interleaved.data(), frames));

    if (sf_error (sndfile) != SF_ERR_NO_ERROR)
        readError = sf_strerror (sndfile);

    for (int c = 0; c < info.channels; ++c)
    {
        auto* channel = block.getWritePointer (c);

        for (int i = 0; i < got; ++i)
            channel[i] = interleaved[static_cast<size_t> (i * info.channels + c)];
    }

    return got;
}

juce::String AudioInput::getReadError() const
{
    return readError;
}

juce::StringArray AudioInput::getHeaderDisagreements() const
{
    // libsndfile notes a size it corrected as "data : 40000 (should be 4000)"; the log
    // names the file, in UTF-8.
    char log[16384] {};
    sf_command (sndfile, SFC_GET_LOG_INFO, log, sizeof (log));
    juce::StringArray disagreements;

    for (const auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (log)))
        if (line.contains ("(should be "))
            disagreements.add (line.trim());

    return disagreements;
}

const juce::File& AudioInput::getFile() const
{
    return file;
}
