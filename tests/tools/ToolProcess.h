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
// terminal does; its output is dropped. SIGINT, SIGTERM and SIGHUP start at their
// default actions whatever the test runner's are.
class ToolProcess
{
public:
    explicit ToolProcess (const juce::StringArray& arguments)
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
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        sigset_t defaults;
        sigemptyset (&defaults);
        sigaddset (&defaults, SIGINT);
        sigaddset (&defaults, SIGTERM);
        sigaddset (&defaults, SIGHUP);
        posix_spawnattr_setsigdefault (&attributes, &defaults);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

        EXPECT_EQ (posix_spawn (&pid, QUILLBRAMBLE_TOOL, &actions, &attributes, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy (&actions);
        posix_spawnattr_destroy (&attributes);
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
