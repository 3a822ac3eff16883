#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The editor's ring geometry: eight concentric squares around one centre, from the
// outermost ring 0 to the innermost ring 7, all derived from the side length.
struct RingLayout
{
    RingLayout();

    // `rings` points into this object, so a copy would point into the original.
    RingLayout (const RingLayout&) = delete;
    RingLayout& operator= (const RingLayout&) = delete;

    // Recomputes everything for a square drawing area of side `newSize`.
    void update (int newSize);

    int size = 600;
    float ringWidth = 37.0f;
    float centre = 300.0f;
    juce::Rectangle<float> readOffsetBounds, outerBounds, bufferSizeBounds, headRatioBounds,
        readSpeedBounds, nbHeadBounds, feedbackBounds, dryWetBounds;

    // Ring 0 first: outer, read offset, buffer size, read speed, feedback, head ratio,
    // head number, dry/wet.
    std::vector<juce::Rectangle<float>*> rings;
};
