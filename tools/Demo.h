#pragma once

#include <juce_core/juce_core.h>

// The main job with no file needed: the demo signal through three settings that show
// what the effect does, each written into a folder as a WAV, with a picture of the
// editor as it stands at the end of that render. The dry signal is written beside them.
class Demo
{
public:
    static void run (const juce::File& folder);
};
