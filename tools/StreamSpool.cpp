#include "tools/StreamSpool.h"

#include "tools/DescriptorIo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

using juce::ConsoleApplication;

int StreamSpool::spool (int stream, const juce::String& name, juce::int64 limit)
{
    auto* file = std::tmpfile();

    if (file == nullptr)
        ConsoleApplication::fail ("cannot read " + name + ": no temporary file for the stream: "
                                  + juce::String (std::strerror (errno)));

    const auto spooled = ::dup (::fileno (file));
    std::fclose (file);

    juce::int64 bytes = 0;
    auto tooLong = false;
    const auto read = DescriptorIo::readToEnd (stream, [&] (const char* chunk, size_t count) {
        bytes += static_cast<juce::int64> (count);
        tooLong = bytes > limit;
        return ! tooLong && DescriptorIo::writeAll (spooled, chunk, count);
    });
    const juce::String reason (std::strerror (errno));

    if (! read)
    {
        ::close (spooled);
        ConsoleApplication::fail ("cannot read " + name + ": "
                                  + (tooLong ? "the stream holds more than " + juce::File::descriptionOfSizeInBytes (limit)
                                                   + ", the most that is read from a pipe or a FIFO: give it as a file"
                                             : reason));
    }

    ::lseek (spooled, 0, SEEK_SET);
    return spooled;
}
