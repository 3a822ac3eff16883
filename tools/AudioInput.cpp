#include "tools/AudioInput.h"

#include "tools/DescriptorIo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using juce::ConsoleApplication;

AudioInput::AudioInput (const juce::File& input)
    : file (input)
{
    const auto path = file.getFullPathName();

    if (file.isDirectory())
        ConsoleApplication::fail ("cannot read " + path + ": it is a folder, not an audio file");

    if (! file.existsAsFile())
        ConsoleApplication::fail ("cannot find " + path);

    // By descriptor: libsndfile copies a path it opens itself into 1024 bytes, and
    // the system takes longer ones. By content, not by the name's extension.
    descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (descriptor < 0)
        ConsoleApplication::fail ("cannot read " + path + ": " + juce::String (std::strerror (errno)));

    struct stat status = {};

    if (::fstat (descriptor, &status) == 0 && ! S_ISREG (status.st_mode))
        spoolStream();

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

// A pipe or a device cannot be measured or read twice, and libsndfile reads a stream
// for the frames its header gives, none where the header leaves them open (as a CAF
// written on the fly does). What the stream holds, to its end, goes into a temporary
// file of its own, which is read instead, as a file of that length.
void AudioInput::spoolStream()
{
    auto* spool = std::tmpfile();

    if (spool == nullptr)
        ConsoleApplication::fail ("cannot read " + file.getFullPathName() + ": no temporary file for the stream: "
                                  + juce::String (std::strerror (errno)));

    const auto spooled = ::dup (::fileno (spool));
    std::fclose (spool);

    const auto toSpool = [spooled] (const char* bytes, size_t count) { return DescriptorIo::writeAll (spooled, bytes, count); };

    if (! DescriptorIo::readToEnd (descriptor, toSpool))
    {
        const juce::String reason (std::strerror (errno));
        ::close (spooled);
        ConsoleApplication::fail ("cannot read " + file.getFullPathName() + ": " + reason);
    }

    ::close (descriptor);
    descriptor = spooled;
    ::lseek (descriptor, 0, SEEK_SET);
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

juce::int64 AudioInput::getLengthInFrames() const
{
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
