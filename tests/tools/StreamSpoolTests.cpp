#include "tools/StreamSpool.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr juce::int64 limit = 256 * 1024;

// A pipe that holds `bytes` and is closed behind them: wide enough that they are all in
// it before the spool reads any (and a write that does not fit fails, not waits).
int pipeHolding (const juce::MemoryBlock& bytes)
{
    int ends[2] {};
    EXPECT_EQ (::pipe2 (ends, O_CLOEXEC), 0);
    EXPECT_EQ (::fcntl (ends[1], F_SETFL, O_NONBLOCK), 0);
    EXPECT_GE (::fcntl (ends[1], F_SETPIPE_SZ, static_cast<int> (2 * limit)), 2 * limit);
    EXPECT_EQ (::write (ends[1], bytes.getData(), bytes.getSize()), static_cast<ssize_t> (bytes.getSize()));
    ::close (ends[1]);
    return ends[0];
}

juce::MemoryBlock pattern (juce::int64 size)
{
    juce::MemoryBlock bytes (static_cast<size_t> (size));

    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = static_cast<char> (i * 7 + i / 251);

    return bytes;
}

// What the spool copies, as the tool would read it; nothing where it fails, and the
// message it fails with.
struct Spooled
{
    juce::MemoryBlock content;
    juce::String failure;
};

juce::MemoryBlock contentOf (int descriptor)
{
    juce::MemoryBlock content;
    char chunk[65536];

    for (ssize_t got; (got = ::read (descriptor, chunk, sizeof (chunk))) > 0;)
        content.append (chunk, static_cast<size_t> (got));

    return content;
}

Spooled spool (int stream)
{
    Spooled spooled;
    std::ostringstream message;
    auto* const errorOutput = std::cerr.rdbuf (message.rdbuf());

    // As the tool runs a command: a failure is a message on stderr and a status.
    const auto status = juce::ConsoleApplication::invokeCatchingFailures ([&] {
        const auto copy = StreamSpool::spool (stream, "the pipe", limit);
        EXPECT_EQ (::lseek (copy, 0, SEEK_CUR), 0);
        spooled.content = contentOf (copy);
        ::close (copy);
        return 0;
    });

    std::cerr.rdbuf (errorOutput);
    spooled.failure = juce::String (message.str()).trim();
    EXPECT_EQ (status != 0, spooled.failure.isNotEmpty());
    ::close (stream);
    return spooled;
}
} // namespace

// A stream up to the limit is copied whole into a file read from its start; one byte
// more and it is refused, with the limit named.
TEST (ToolStreamSpool, CopiesAStreamUpToTheLimitAndRefusesOneThatGoesOn)
{
    const auto full = pattern (limit);
    const auto whole = spool (pipeHolding (full));
    EXPECT_TRUE (whole.failure.isEmpty()) << whole.failure;
    EXPECT_EQ (whole.content, full);

    const auto past = spool (pipeHolding (pattern (limit + 1)));
    EXPECT_EQ (past.failure, juce::String ("cannot read the pipe: the stream holds more than 256.0 KB, the most that "
                                           "is read from a pipe or a FIFO: give it as a file"));
    EXPECT_EQ (past.content.getSize(), 0u);
}
