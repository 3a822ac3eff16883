#include "tools/InterruptCleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace
{
// The handler may only read what is already there: each slot holds a folder and a name
// that the main thread wrote before publishing them and keeps until it takes them back.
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
int folders[numSlots];
char names[numSlots][4096];
std::atomic<bool> inUse[numSlots];
// What each signal did before: restored for the signal raised again, so that it ends
// the tool as it would have, or reaches a handler that was there first (the address
// sanitizer's, for a fault).
struct sigaction previousActions[maximumSignal];

void removeAndRaise (int signalNumber)
{
    for (int slot = 0; slot < numSlots; ++slot)
        if (inUse[slot].load())
            ::unlinkat (folders[slot], names[slot], 0);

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

int InterruptCleanup::add (int folder, const juce::String& name)
{
    const auto* utf8 = name.toRawUTF8();

    if (std::strlen (utf8) >= sizeof (names[0]))
        juce::ConsoleApplication::fail ("the name is too long: " + name);

    for (int slot = 0; slot < numSlots; ++slot)
    {
        if (inUse[slot].load())
            continue;

        folders[slot] = folder;
        std::strcpy (names[slot], utf8);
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
