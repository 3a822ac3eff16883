/*
 * Checks the ring geometry the editor is built on: the nested squares RingLayout computes for a
 * given side, and the disc within which a circleSlider accepts a press. The expected numbers are
 * written out by hand, and update() or setSize() comes before each check that depends on a new
 * size.
 */
#include "editor/RingLayout.h"
#include "editor/circleSlider.h"

#include <gtest/gtest.h>

namespace
{
using Square = juce::Rectangle<float>;

Square square (float x, float side) { return { x, x, side, side }; }
} // namespace

TEST (RingLayout, StartsAt600WithTheRingTable)
{
    const RingLayout layout;
    EXPECT_EQ (layout.size, 600);
    EXPECT_EQ (layout.ringWidth, 37.0f);
    EXPECT_EQ (layout.centre, 300.0f);

    // Each square starts 37 further in and loses 74 of its side, so ring 7 starts at 7 x 37 = 259
    // and is 600 - 518 = 82 wide.
    const std::vector<Square> expected { square (0, 600), square (37, 526), square (74, 452), square (111, 378),
                                         square (148, 304), square (185, 230), square (222, 156), square (259, 82) };
    ASSERT_EQ (layout.rings.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (*layout.rings[i], expected[i]) << "ring " << i;

    EXPECT_EQ (layout.rings[1], &layout.readOffsetBounds);
    EXPECT_EQ (layout.rings[4], &layout.feedbackBounds);
    EXPECT_EQ (layout.rings[7], &layout.dryWetBounds);
}

TEST (RingLayout, FollowsTheSideInWholePixels)
{
    struct Case
    {
        int size;
        float width, centre;
        Square dryWet;
    };
    // The odd side 601 keeps a ring width of 37 and a centre of 300.5, but the 83 pixels left
    // inside come down to 82.
    for (const auto c : { Case { 500, 31.0f, 250.0f, square (217, 66) }, Case { 800, 50.0f, 400.0f, square (350, 100) },
                          Case { 601, 37.0f, 300.5f, square (259, 82) } })
    {
        RingLayout layout;
        layout.update (c.size);
        EXPECT_EQ (layout.ringWidth, c.width) << c.size;
        EXPECT_EQ (layout.centre, c.centre) << c.size;
        EXPECT_EQ (layout.dryWetBounds, c.dryWet) << c.size;
    }

    RingLayout layout;
    layout.update (500);
    const float halfSides[] { 250, 219, 188, 157, 126, 95, 64, 33 };
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (layout.rings[i]->getWidth() / 2, halfSides[i]) << "ring " << i;
}

TEST (CircleSlider, TakesPressesOnlyInsideItsDisc)
{
    circleSlider slider;

    struct Case
    {
        int width, height, x, y;
        bool inside;
    };
    // The edge counts as inside: in 82 x 82, (41, 0) is exactly 41 from the centre. At 100 x 40
    // the radius is 50 around (50, 20), so a point above the component is accepted.
    for (const auto c : { Case { 82, 82, 41, 41, true }, Case { 82, 82, 41, 0, true }, Case { 82, 82, 0, 41, true },
                          Case { 82, 82, 0, 0, false }, Case { 82, 82, 81, 81, false },
                          Case { 83, 83, 82, 41, true }, Case { 83, 83, 83, 41, false }, // radius 41, centre x 41
                          Case { 100, 40, 50, -30, true }, Case { 100, 40, 0, 20, true }, // radius from the width
                          Case { 100, 40, 95, 45, false } })
    {
        slider.setSize (c.width, c.height);
        EXPECT_EQ (slider.hitTest (c.x, c.y), c.inside) << c.width << "x" << c.height << " at " << c.x << ", " << c.y;
    }
}
