#include "tools/InterruptCleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace
{
// The handler may only read what is already there: each slot holds a path that the
// main thread wrote before publishing it and keeps until it takes it back.
constexpr int numSlots = 8;

// Ctrl-C, kill's default, and the terminal closing under a running render.
constexpr int interrupts[] { SIGINT, SIGTERM, SIGHUP };
char paths[numSlots][4096];
std::atomic<bool> inUse[numSlots];

void removeAndRaise (int signalNumber)
{
    for (int slot = 0; slot < numSlots; ++slot)
        if (inUse[slot].load())
            ::unlink (paths[slot]);

    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

void catchUnlessIgnored (int signalNumber)
{
    struct sigaction previous {};
    ::sigaction (signalNumber, nullptr, &previous);

    if (previous.sa_handler == SIG_IGN)
        return;

    struct sigaction action {};
    action.sa_handler = removeAndRaise;
    // One cleanup at a time, whichever signal comes first.
    sigemptyset (&action.sa_mask);

    for (const auto blocked : interrupts)
        sigaddset (&action.sa_mask, blocked);
    ::sigaction (signalNumber, &action, nullptr);
}
} // namespace

void InterruptCleanup::install()
{
    for (const auto signalNumber : interrupts)
        catchUnlessIgnored (signalNumber);
}

int InterruptCleanup::add (const juce::File& temporary)
{
    const auto* path = temporary.getFullPathName().toRawUTF8();

    if (std::strlen (path) >= sizeof (paths[0]))
        juce::ConsoleApplication::fail ("the path is too long: " + temporary.getFullPathName());

    for (int slot = 0; slot < numSlots; ++slot)
    {
        if (inUse[slot].load())
            continue;

        std::strcpy (paths[slot], path);
        inUse[slot].store (true);
        return slot;
    }

    juce::ConsoleApplication::fail ("too many files open for writing at once");
    return -1;
}

void InterruptCleanup::remove (int slot)
{
    inUse[slot].store (false);
}
