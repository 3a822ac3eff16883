#pragma once

#include "editor/OutlineCache.h"
#include "editor/RingLayout.h"
#include "engine/ExchangeBuffer.h"

#include <juce_graphics/juce_graphics.h>

// The animated line drawing over the editor: what the audio side last published,
// drawn on the rings of the layout. Built for one paint and discarded after it; the
// outlines it fills are kept in the editor's cache between paints.
class HeadDisplay
{
public:
    struct Strokes
    {
        const juce::PathStrokeType& thick;
        const juce::PathStrokeType& thin;
    };

    HeadDisplay (juce::Graphics&, const RingLayout&, const ostra::ExchangeBuffer::Values&, Strokes, OutlineCache&);

    // Draws everything, in order, from the bottom up.
    void draw();

private:
    void drawDryWetArc();
    void drawFeedbackArrows();
    void drawReadSpeedArrow();
    void drawOffsetMarksAndLoop();
    void drawHeadNeedles();
    void drawHeadSegments();

    // Half the side of a ring square: its radius.
    static float radius (const juce::Rectangle<float>& square) { return square.getWidth() * 0.5f; }

    // An arc on the common centre, angles clockwise from 12 o'clock, turned by `rotation`.
    juce::Path arc (float arcRadius, float rotation, float from, float to) const;
    void addArc (juce::Path&, float arcRadius, float rotation, float from, float to) const;

    // A point `distance` from the centre, `angle` clockwise from 6 o'clock (down) or
    // counter-clockwise from 6 o'clock (up).
    juce::Point<float> down (float distance, float angle) const;
    juce::Point<float> up (float distance, float angle) const;

    static juce::Path line (juce::Point<float> from, juce::Point<float> to);

    // Strokes the path, with arrowheads if given: those of its hairline outline.
    void stroke (const juce::Path&, const juce::PathStrokeType&, const std::optional<OutlineCache::Arrowheads>& = {});

    juce::Graphics& g;
    const RingLayout& layout;
    const ostra::ExchangeBuffer::Values& values;
    Strokes strokes;
    OutlineCache& outlines;
    float c, w;
};
