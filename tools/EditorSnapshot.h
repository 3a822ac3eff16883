#pragma once

#include <juce_core/juce_core.h>

class QuillbrambleProcessor;

// The plug-in window drawn into a PNG or JPEG file, as its name says, without a display: the editor that the processor
// makes for a host, at size × size, painted whole with its panel, controls and overlay.
// The overlay draws what the engine last published, so the processor should have run.
class EditorSnapshot
{
public:
    static constexpr int minimumSize = 500;
    static constexpr int maximumSize = 4096;

    // Runs the demo signal through the processor; the engine publishes every 1000 frames.
    static void warmUp (QuillbrambleProcessor&);

    // Fails unless the name ends in .png, .jpg or .jpeg.
    static void requireKnownFormat (const juce::File& picture);

    static void write (QuillbrambleProcessor&, int size, const juce::File& picture);
};
