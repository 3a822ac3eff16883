#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

// A program started by a test, killed when the test is done with it.
struct Program
{
    ~Program()
    {
        if (process.isRunning())
            process.kill();
    }

    juce::ChildProcess process;
};

// An X server of our own on the first free display; `name` stays empty if it cannot start.
struct VirtualDisplay
{
    // `screen`: the screen's width, height and depth, as Xvfb takes them.
    explicit VirtualDisplay (const char* screen = "1024x768x24")
    {
        // With -displayfd the server picks a free display and prints its number once it
        // accepts connections.
        if (! server.process.start ({ "Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp" },
                                    juce::ChildProcess::wantStdOut))
            return;

        juce::String number;
        for (char c = 0; server.process.readProcessOutput (&c, 1) == 1 && c != '\n';)
            number += c;

        if (number.isNotEmpty() && number.containsOnly ("0123456789"))
            name = ":" + number;
    }

    // Where Xvfb is a declared dependency, as in scripts/test.sh, its absence fails.
    static bool isRequired() { return std::getenv ("QUILLBRAMBLE_REQUIRE_XVFB") != nullptr; }

    Program server;
    juce::String name;
};
