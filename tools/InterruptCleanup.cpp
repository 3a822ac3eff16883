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

// Every signal whose default action ends the process and that a handler can catch:
// Ctrl-C and Ctrl-\, kill's default, the terminal closing, a CPU time limit, and the
// rest. SIGPIPE and SIGXFSZ are ignored instead (tools/Main.cpp): their writes fail.
constexpr int interrupts[] {
    SIGHUP,
    SIGINT,
    SIGQUIT,
    SIGILL,
    SIGTRAP,
    SIGABRT,
    SIGBUS,
    SIGFPE,
    SIGUSR1,
    SIGSEGV,
    SIGUSR2,
    SIGALRM,
    SIGTERM,
    SIGXCPU,
    SIGVTALRM,
    SIGPROF,
    SIGSYS,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int maximumSignal = NSIG;
char paths[numSlots][4096];
std::atomic<bool> inUse[numSlots];
// What each signal did before: restored for the signal raised again, so that it ends
// the tool as it would have, or reaches a handler that was there first (the address
// sanitizer's, for a fault).
struct sigaction previousActions[maximumSignal];

void removeAndRaise (int signalNumber)
{
    for (int slot = 0; slot < numSlots; ++slot)
        if (inUse[slot].load())
            ::unlink (paths[slot]);

    ::sigaction (signalNumber, &previousActions[signalNumber], nullptr);
    std::raise (signalNumber);
}

void catchUnlessIgnored (int signalNumber)
{
    auto& previous = previousActions[signalNumber];
    ::sigaction (signalNumber, nullptr, &previous);

    if (previous.sa_handler == SIG_IGN)
        return;

    struct sigaction action
    {};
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
