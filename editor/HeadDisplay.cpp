#include "editor/HeadDisplay.h"

#include <cmath>

namespace
{
constexpr auto pi = juce::MathConstants<float>::pi;
constexpr auto twoPi = juce::MathConstants<float>::twoPi;
}

HeadDisplay::HeadDisplay (juce::Graphics& graphics, const RingLayout& ringLayout,
                          const ostra::ExchangeBuffer::Values& published, Strokes strokeTypes, OutlineCache& cache)
    : g (graphics), layout (ringLayout), values (published), strokes (strokeTypes), outlines (cache), c (ringLayout.centre), w (ringLayout.ringWidth)
{
}

void HeadDisplay::draw()
{
    outlines.startPaint();
    drawDryWetArc();
    drawFeedbackArrows();
    drawReadSpeedArrow();
    drawOffsetMarksAndLoop();
    drawHeadNeedles();
    drawHeadSegments();
}

// Centred on 6 o'clock; a point at 0, a full circle at 1.
void HeadDisplay::drawDryWetArc()
{
    g.setColour (juce::Colours::black);
    stroke (arc (radius (layout.dryWetBounds) - w / 2 + 10, 0.0f, pi - pi * values.dryWet, pi + pi * values.dryWet),
            strokes.thick);
}

// Two opposite arrows that turn with the read pointer; at full feedback they join
// into a circle and their heads shrink to nothing.
void HeadDisplay::drawFeedbackArrows()
{
    g.setColour (juce::Colours::black);
    const auto a = 0.92f * values.feedback + 0.08f;
    const auto rho = twoPi * values.startPosition;
    const auto r = radius (layout.feedbackBounds) - w / 2;

    juce::Path arrows;
    addArc (arrows, r, rho, 0.0f, a * pi);
    addArc (arrows, r, rho + pi, 0.0f, a * pi);

    const auto v = static_cast<float> (std::pow (1.0 - static_cast<double> (a), 0.5));
    stroke (arrows, strokes.thick, OutlineCache::Arrowheads { 0.0f, 0.0f, 6.0f * v, 10.0f * v });
}

// Clockwise for a positive speed, counter-clockwise for a negative one, turning with
// head 0.
void HeadDisplay::drawReadSpeedArrow()
{
    g.setColour (juce::Colours::black);
    const auto s = values.readSpeed > 0.0f ? values.readSpeed * 0.5f : values.readSpeed * 0.25f;

    const auto arrow = arc (radius (layout.readSpeedBounds) - w / 2, twoPi * values.headPhase, 0.0f, twoPi * s);
    stroke (arrow, strokes.thick, OutlineCache::Arrowheads { 0.0f, 0.0f, 3.0f, 3.0f });
}

// The read pointer and the write index across the read-offset ring, shifted by the
// offset, and the loop length ending in line with the write index.
void HeadDisplay::drawOffsetMarksAndLoop()
{
    g.setColour (juce::Colours::black);
    auto angle = [] (float turns) { return static_cast<float> (2.0 * juce::MathConstants<double>::pi * static_cast<double> (turns)); };
    const auto theta1 = angle (values.startPosition + values.readOffset);
    const auto theta2 = angle (values.readOffset + values.endPosition);

    const auto r1 = radius (layout.readOffsetBounds);
    const auto markA = line (down (r1, theta1), down (r1 - w, theta1));
    const auto markB = line (down (r1, theta2), down (r1 - w, theta2));
    const OutlineCache::Arrowheads markHeads { 3.0f, 3.0f, 3.0f, 3.0f };

    const auto start = theta2 - twoPi * values.loopFraction;
    const auto end = theta2 < start ? theta2 + twoPi : theta2;
    const auto loop = arc (radius (layout.bufferSizeBounds) - w / 2, pi, start, end);

    stroke (markA, strokes.thick, markHeads);
    stroke (markB, strokes.thick, markHeads);
    stroke (loop, strokes.thick);

    juce::Path offsetCircle;
    offsetCircle.addEllipse (layout.readOffsetBounds.reduced (w / 2));
    stroke (offsetCircle, strokes.thin);
}

// A fan across the head-ratio ring; the heads in use are black, the others grey.
// Needle 0 goes last, over the others where they coincide.
void HeadDisplay::drawHeadNeedles()
{
    const auto q = std::abs (0.25f * values.headRatio);
    const auto r5 = radius (layout.headRatioBounds);

    for (int i = 3; i >= 0; --i)
    {
        auto v = static_cast<float> (std::pow (static_cast<double> ((static_cast<float> (i) / 4.0f) * q), 1.5));
        if (values.headRatio < 0.0f)
            v = -v;
        const auto phi = twoPi * v;

        g.setColour (juce::Colours::black);
        if (values.headCount <= static_cast<float> (i))
            g.setColour (juce::Colours::lightgrey);

        stroke (line (up (r5, phi), up (r5 - w, phi)), strokes.thick);
    }
}

// Four quarter circles with small gaps, one per head, counter-clockwise from 12 o'clock.
void HeadDisplay::drawHeadSegments()
{
    const auto r = radius (layout.nbHeadBounds) - w / 2 + 10;
    g.setColour (juce::Colours::black);

    for (int k = 0; k < 4; ++k)
    {
        const auto quarter = static_cast<float> (k) * pi / 2;

        if (values.headCount <= static_cast<float> (k))
            g.setColour (juce::Colours::lightgrey);

        stroke (arc (r, 0.0f, -(quarter + pi / 50), -(quarter + pi / 2 - pi / 50)), strokes.thick);
        g.setColour (juce::Colours::black);
    }
}

juce::Path HeadDisplay::arc (float arcRadius, float rotation, float from, float to) const
{
    juce::Path path;
    addArc (path, arcRadius, rotation, from, to);
    return path;
}

void HeadDisplay::addArc (juce::Path& path, float arcRadius, float rotation, float from, float to) const
{
    path.addCentredArc (c, c, arcRadius, arcRadius, rotation, from, to, true);
}

juce::Point<float> HeadDisplay::down (float distance, float angle) const
{
    return { c - distance * std::sin (angle), c + distance * std::cos (angle) };
}

juce::Point<float> HeadDisplay::up (float distance, float angle) const
{
    return { c + distance * std::sin (angle), c + distance * std::cos (angle) };
}

juce::Path HeadDisplay::line (juce::Point<float> from, juce::Point<float> to)
{
    juce::Path path;
    path.startNewSubPath (from);
    path.lineTo (to);
    return path;
}

// As the framework strokes a path, at the context's resolution; but the table of edges
// it fills spans its clip's rows, so the clip is first narrowed to the outline's bounds,
// with a margin that keeps every edge within the table's limits as before.
void HeadDisplay::stroke (const juce::Path& path, const juce::PathStrokeType& type,
                          const std::optional<OutlineCache::Arrowheads>& arrowheads)
{
    const auto& outline = outlines.outline (path, arrowheads, type, g.getInternalContext().getPhysicalPixelScaleFactor());

    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (outline.getBounds().getSmallestIntegerContainer().expanded (2));
    g.fillPath (outline);
}
