#include "editor/HeadDisplay.h"
#include "tests/support/Ink.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr auto pi = juce::MathConstants<float>::pi;

// The overlay alone, drawn on white from chosen published values.
struct Drawing
{
    explicit Drawing (ostra::ExchangeBuffer::Values values, int size = 600) : image (juce::Image::RGB, size, size, true)
    {
        layout.update (size);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        HeadDisplay (g, layout, values, { thick, thin }, outlines).draw();
    }

    // 0 for white, 255 for black, about 44 for light grey: the darkest pixel next to
    // the point.
    int ink (juce::Point<float> p) const { return ink::near (image, p); }

    // A point `radius` from the centre, `angle` clockwise from 12 o'clock.
    juce::Point<float> at (float radius, float angle) const { return ink::at ({ layout.centre, layout.centre }, radius, angle); }

    int inkAt (float radius, float angle) const { return ink (at (radius, angle)); }

    RingLayout layout;
    juce::PathStrokeType thick { 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    juce::PathStrokeType hairline { 0.001f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    juce::PathStrokeType thin { 0.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    OutlineCache outlines { hairline };
    juce::Image image;
};

constexpr int black = 200; // at least this dark
constexpr int white = 10; // at most this dark

// The three bands leave gaps between them: an ink of 100 is neither white, grey nor black and
// fails whichever check meets it.
bool isGrey (int ink) { return ink > 25 && ink < 80; }

ostra::ExchangeBuffer::Values quiet()
{
    ostra::ExchangeBuffer::Values values {};
    values.headCount = 1.0f;
    return values;
}
} // namespace

TEST (HeadDisplay, DryWetArcGrowsFromSixOClockIntoACircle)
{
    auto values = quiet();
    for (const auto size : { 600, 500 })
    {
        // Ten pixels outside the middle of the innermost ring: 82 / 2 - 37 / 2 + 10 = 32.5 at side
        // 600, 66 / 2 - 31 / 2 + 10 = 27.5 at side 500.
        const auto r = size == 600 ? 32.5f : 27.5f;

        values.dryWet = 0.0f;
        const Drawing none (values, size);
        for (const auto angle : { 0.0f, pi / 2, 3 * pi / 2 })
            EXPECT_LE (none.inkAt (r, angle), white) << size;

        // Half wet reaches a quarter turn to each side of 6 o'clock, ending at pi / 2 and 3 pi /
        // 2. The probes keep 0.2 inside and 0.3 outside those ends, clear of the rounded caps.
        values.dryWet = 0.5f;
        const Drawing half (values, size);
        EXPECT_GE (half.inkAt (r, pi), black) << size;
        EXPECT_GE (half.inkAt (r, pi / 2 + 0.2f), black) << size;
        EXPECT_GE (half.inkAt (r, 3 * pi / 2 - 0.2f), black) << size;
        EXPECT_LE (half.inkAt (r, 0.0f), white) << size;
        EXPECT_LE (half.inkAt (r, pi / 2 - 0.3f), white) << size;

        values.dryWet = 1.0f;
        const Drawing full (values, size);
        for (const auto angle : { 0.0f, pi / 2, pi, 3 * pi / 2 })
            EXPECT_GE (full.inkAt (r, angle), black) << size;
    }
}

TEST (HeadDisplay, FeedbackArrowsJoinIntoACircleAsTheirHeadsShrink)
{
    auto values = quiet();
    const auto r = 133.5f;

    values.feedback = 0.0f; // two arcs of 0.08 pi with heads, from 12 and from 6 o'clock
    const Drawing low (values);
    EXPECT_GE (low.inkAt (r, 0.04f * pi), black);
    EXPECT_GE (low.inkAt (r, pi + 0.04f * pi), black);
    EXPECT_LE (low.inkAt (r, pi / 2), white);
    EXPECT_LE (low.inkAt (r, 3 * pi / 2), white);
    // 0.06 before the arc's end is about 8 pixels back along the circle, and 2.4 pixels out lies
    // beyond the arc's own 2-pixel stroke, so ink here comes from the head.
    EXPECT_GE (low.inkAt (r + 2.4f, 0.08f * pi - 0.06f), black); // the side of an arrowhead

    values.feedback = 1.0f;
    const Drawing full (values);
    for (const auto angle : { pi / 4, 3 * pi / 4, 5 * pi / 4, 7 * pi / 4 })
        EXPECT_GE (full.inkAt (r, angle), black);
    EXPECT_LE (full.inkAt (r + 2.4f, pi - 0.06f), white); // no head

    // Short arrows again, since a closed circle looks the same however far it turns. A start of
    // 0.25 moves the first arc's middle from 0.04 pi to 0.54 pi.
    values.feedback = 0.0f;
    values.startPosition = 0.25f; // the arrows turn with the read pointer
    const Drawing turned (values);
    EXPECT_GE (turned.inkAt (r, pi / 2 + 0.04f * pi), black);
    EXPECT_LE (turned.inkAt (r, 0.04f * pi), white);
}

TEST (HeadDisplay, ReadSpeedArrowSweepsBothWays)
{
    auto values = quiet();
    const auto r = 170.5f;
    struct Case
    {
        float speed;
        std::vector<float> inked, clear;
    };
    // The sweep is not symmetric: speed 1 takes it past 3 pi / 4, while -1 takes it past pi / 4
    // the other way but short of 3 pi / 4.
    for (const auto& c : { Case { 1.0f, { pi / 4, pi / 2, 3 * pi / 4 }, { 5 * pi / 4, 3 * pi / 2 } },
                           Case { -1.0f, { -pi / 4 }, { pi / 2, -3 * pi / 4 } },
                           Case { 0.0f, {}, { pi / 2, pi, 3 * pi / 2, -pi / 4 } },
                           Case { 4.0f, { pi / 2, pi, 3 * pi / 2, -pi / 4 }, {} } })
    {
        values.readSpeed = c.speed;
        const Drawing d (values);
        for (const auto angle : c.inked)
            EXPECT_GE (d.inkAt (r, angle), black) << "speed " << c.speed << " at " << angle;
        for (const auto angle : c.clear)
            EXPECT_LE (d.inkAt (r, angle), white) << "speed " << c.speed << " at " << angle;
    }
}

TEST (HeadDisplay, HeadNeedlesFanOutWithTheRatio)
{
    auto values = quiet();
    const auto r = 96.5f; // the middle of the head-ratio ring
    const float fan[] { 0.0f, 0.125f, 0.3536f, 0.6495f };

    values.headRatio = 0.0f; // all down, black needle 0 on top
    EXPECT_GE (Drawing (values).inkAt (r, pi), black);

    values.headRatio = 4.0f;
    values.headCount = 4.0f;
    const Drawing all (values);
    values.headRatio = -4.0f;
    const Drawing mirrored (values);
    // Needle 0 stays at 6 o'clock for either sign, so the loop starts at 1. Needle 1 is an eighth
    // of a turn away: 3 pi / 4 here, 5 pi / 4 when mirrored.
    for (int i = 1; i < 4; ++i)
    {
        // Counter-clockwise from 6 o'clock for a positive ratio, clockwise for a negative one.
        const auto angle = pi - 2 * pi * fan[i];
        EXPECT_GE (all.inkAt (r, angle), black) << "needle " << i;
        EXPECT_GE (mirrored.inkAt (r, 2 * pi - angle), black) << "needle " << i;
    }
    // Needle 1's mirror image is the one place that no other needle of the fan covers.
    EXPECT_LE (all.inkAt (r, pi + 2 * pi * fan[1]), white);
    // Needles 2 and 3 cannot tell the directions apart: clockwise from 12 they stand at 0.146 and
    // 0.851 of a turn, and mirrored at 0.854 and 0.149, so they nearly swap places.
    EXPECT_LE (mirrored.inkAt (r, pi - 2 * pi * fan[1]), white);

    values.headRatio = 4.0f;
    values.headCount = 1.0f;
    const Drawing one (values);
    EXPECT_GE (one.inkAt (r, pi), black);
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE (isGrey (one.inkAt (r, pi - 2 * pi * fan[i]))) << "needle " << i;
}

TEST (HeadDisplay, HeadSegmentsShowHowManyHeadsPlay)
{
    auto values = quiet();
    const auto r = 69.5f;
    const float middles[] { -pi / 4, -3 * pi / 4, -5 * pi / 4, -7 * pi / 4 }; // upper left, then counter-clockwise

    for (const auto count : { 1, 3, 4 })
    {
        values.headCount = static_cast<float> (count);
        const Drawing d (values);
        // A segment past the count turns grey instead of vanishing: with 3 heads, segment 3 at the
        // upper right is the grey one.
        for (int k = 0; k < 4; ++k)
        {
            const auto ink = d.inkAt (r, middles[k]);
            if (k < count)
                EXPECT_GE (ink, black) << count << " heads, segment " << k;
            else
                EXPECT_TRUE (isGrey (ink)) << count << " heads, segment " << k;
        }
        for (const auto gap : { 0.0f, pi / 2, pi, 3 * pi / 2 })
            EXPECT_LE (d.inkAt (r, gap), white) << count << " heads, gap at " << gap;
    }
}

TEST (HeadDisplay, OffsetMarksAndLoopArcTurnWithTheOffset)
{
    auto values = quiet();
    // A quarter loop runs counter-clockwise from 6 to 3 o'clock, so its middle is at 3 pi / 4.
    values.loopFraction = 0.25f;
    const auto mark = 235.0f, loop = 207.5f;

    const Drawing still (values);
    EXPECT_GE (still.inkAt (mark, pi), black); // both marks straight down
    EXPECT_LE (still.inkAt (mark, 0.0f), white);
    EXPECT_GE (still.inkAt (loop, 3 * pi / 4), black); // the lower-right quarter
    EXPECT_LE (still.inkAt (loop, 5 * pi / 4), white);
    EXPECT_LE (still.inkAt (loop, pi / 4), white);

    // Half an offset is half a turn: the marks go from pi to 0 and the arc's middle from 3 pi / 4
    // to 7 pi / 4.
    values.readOffset = 0.5f;
    const Drawing turned (values);
    EXPECT_GE (turned.inkAt (mark, 0.0f), black);
    EXPECT_LE (turned.inkAt (mark, pi), white);
    EXPECT_GE (turned.inkAt (loop, 7 * pi / 4), black);
    EXPECT_LE (turned.inkAt (loop, 3 * pi / 4), white);

    // The thin offset circle runs along the middle of the read-offset ring.
    EXPECT_GT (still.inkAt (244.5f, pi / 2), white);
}
