#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    // Without DISPLAY, JUCE connects to ":0.0": a test that needs no screen, and the
    // tool it starts, would use whatever X server runs there (another test's virtual
    // screen, a desktop) and fail when it goes. A display that cannot exist keeps them
    // headless; the window tests set their own.
    setenv ("DISPLAY", ":-1", 0);

    // Timers, async updaters and the message manager need JUCE to be set up.
    const juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
