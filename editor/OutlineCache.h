#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

// The outlines the head display fills, kept from one paint to the next. A paint makes its
// strokes in the same order each time; a stroke whose path, arrowheads, stroke type and
// resolution are those of the same stroke at the last paint is filled from the outline
// made then, as most of the drawing stands still between two records from the audio side
// and all of it when no audio runs. Message thread only.
class OutlineCache
{
public:
    // Arrowheads added to a path as the outline of a hairline stroke, before its stroke.
    struct Arrowheads
    {
        float startWidth, startLength, endWidth, endLength;

        bool operator== (const Arrowheads&) const = default;
    };

    explicit OutlineCache (const juce::PathStrokeType& hairlineStroke) : hairline (hairlineStroke) {}

    // Called before each paint's first stroke.
    void startPaint() { next = 0; }

    // The outline of the paint's next stroke: `path` with `arrowheads`, stroked with
    // `type` at `scale` device pixels a unit, as the framework's own stroke makes it.
    const juce::Path& outline (const juce::Path& path, const std::optional<Arrowheads>& arrowheads,
                               const juce::PathStrokeType& type, float scale);

private:
    struct Stroke
    {
        juce::Path path;
        std::optional<Arrowheads> arrowheads;
        juce::PathStrokeType type { 0.0f };
        float scale = 0.0f;
        juce::Path outline;
        bool made = false;
    };

    static void make (Stroke&, const juce::PathStrokeType& hairline);

    const juce::PathStrokeType hairline;
    std::vector<Stroke> strokes;
    size_t next = 0;
};
