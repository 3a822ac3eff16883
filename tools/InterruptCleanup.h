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

    // The file of that name in the folder held by the descriptor, wherever the folder
    // is by then, is removed if a signal comes before remove() is called for the slot.
    // The descriptor stays open until then.
    static int add (int folder, const juce::String& name);
    static void remove (int slot);
};
