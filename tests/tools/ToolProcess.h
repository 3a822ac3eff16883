#pragma once

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace toolharness
{
// The tool run in the background, so that a test can signal it as a shell or a
// terminal does; its output is dropped, or its error output goes nowhere at all: to a
// descriptor that is closed, or to a pipe whose reader has gone; or to a pipe that is
// nearly full already, so that the tool waits at its first long message until the test
// reads it.
// The signals the tests send start at their default actions whatever the test runner's are.
class ToolProcess
{
public:
    enum class ErrorOutput
    {
        dropped,
        closed,
        brokenPipe,
        heldNearlyFull
    };

    // What a held pipe has room for: the short lines a build may write first (a Debug
    // build's version line), not a message longer than that.
    static constexpr int roomInHeldPipe = 512;

    static constexpr int signalsSent[] { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGUSR1, SIGALRM, SIGSEGV, SIGPIPE };

    explicit ToolProcess (const juce::StringArray& arguments, ErrorOutput errorOutput = ErrorOutput::dropped)
    {
        juce::StringArray command { QUILLBRAMBLE_TOOL };
        command.addArray (arguments);
        std::vector<char*> argv;

        for (auto& word : command)
            argv.push_back (const_cast<char*> (word.toRawUTF8()));

        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        int pipeEnds[2] { -1, -1 };

        if (errorOutput == ErrorOutput::dropped)
            posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        else if (errorOutput == ErrorOutput::closed)
            posix_spawn_file_actions_addclose (&actions, STDERR_FILENO);
        else
        {
            EXPECT_EQ (::pipe (pipeEnds), 0);

            if (errorOutput == ErrorOutput::heldNearlyFull)
                fill (pipeEnds[1]);

            posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDERR_FILENO);
            posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
            posix_spawn_file_actions_addclose (&actions, pipeEnds[1]);
        }

        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        sigset_t defaults;
        sigemptyset (&defaults);
        for (const auto signalNumber : signalsSent)
            sigaddset (&defaults, signalNumber);
        posix_spawnattr_setsigdefault (&attributes, &defaults);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

        EXPECT_EQ (posix_spawn (&pid, QUILLBRAMBLE_TOOL, &actions, &attributes, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy (&actions);
        posix_spawnattr_destroy (&attributes);

        // The reader goes before the tool has written anything, unless it is held.
        if (errorOutput == ErrorOutput::heldNearlyFull)
            std::swap (errorReader, pipeEnds[0]);

        for (const auto end : pipeEnds)
            if (end >= 0)
                ::close (end);
    }

    ~ToolProcess()
    {
        if (! finished)
        {
            ::kill (pid, SIGKILL);
            wait();
        }

        if (errorReader >= 0)
            ::close (errorReader);
    }

    // What the tool writes to a held pipe, from its first message to its end, read as
    // it comes: the tool goes on once the filling is read.
    juce::String readErrorOutput()
    {
        juce::MemoryOutputStream output;
        char chunk[4096];

        for (;;)
        {
            const auto got = ::read (errorReader, chunk, sizeof (chunk));

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
                break;

            output.write (chunk, static_cast<size_t> (got));
        }

        const auto* bytes = static_cast<const char*> (output.getData());
        return juce::String::fromUTF8 (bytes + filling, static_cast<int> (output.getDataSize()) - filling);
    }

    void send (int signalNumber) const
    {
        ::kill (pid, signalNumber);
    }

    // The status as waitpid gives it.
    int wait()
    {
        int status = 0;
        ::waitpid (pid, &status, 0);
        finished = true;
        return status;
    }

private:
    // Blank lines up to the room left; they fit, so that the writes do not wait.
    void fill (int writer)
    {
        const auto capacity = ::fcntl (writer, F_GETPIPE_SZ);
        char lines[roomInHeldPipe];
        std::fill (std::begin (lines), std::end (lines), '\n');

        while (filling + roomInHeldPipe < capacity && ::write (writer, lines, sizeof (lines)) == sizeof (lines))
            filling += roomInHeldPipe;
    }

    pid_t pid = -1;
    bool finished = false;
    int errorReader = -1;
    int filling = 0;

    JUCE_DECLARE_NON_COPYABLE (ToolProcess)
};
} // namespace toolharness
