#pragma once

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <csignal>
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
// descriptor that is closed, or to a pipe whose reader has gone. The signals the tests
// send start at their default actions whatever the test runner's are.
class ToolProcess
{
public:
    enum class ErrorOutput
    {
        dropped,
        closed,
        brokenPipe
    };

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

        // The reader goes before the tool has written anything.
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
    pid_t pid = -1;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE (ToolProcess)
};
} // namespace toolharness
