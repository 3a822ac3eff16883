#pragma once

#include <juce_core/juce_core.h>

// Unfinished outputs that any signal ending the tool removes (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGXCPU and every other one that can be caught) before the tool ends the way
// the signal would have ended it, so that the shell sees the usual status (128 + N).
class InterruptCleanup
{
public:
    // Catches the signals unless they were ignored when the tool started, as SIGINT is
    // for a background job and SIGHUP under nohup.
    static void install();

    // The path is removed if a signal comes before remove() is called for the slot.
    static int add (const juce::File& temporary);
    static void remove (int slot);
};
