/*
 * Steps a half-side inward by one ring width per entry of `rings`, whose order therefore decides
 * which square lies outside which.
 */
#include "editor/RingLayout.h"

RingLayout::RingLayout()
    : rings { &outerBounds, &readOffsetBounds, &bufferSizeBounds, &readSpeedBounds,
              &feedbackBounds, &headRatioBounds, &nbHeadBounds, &dryWetBounds }
{
    update (size);
}

void RingLayout::update (int newSize)
{
    size = newSize;
    centre = static_cast<float> (newSize) * 0.5f;

    // Whole pixels throughout: the width is 37 at 600, not 37.5.
    const auto half = newSize / 2;
    ringWidth = static_cast<float> (half / static_cast<int> (rings.size()));

    const auto c = static_cast<float> (half);
    auto x = c;

    for (auto* ring : rings)
    {
        *ring = { c - x, c - x, 2.0f * x, 2.0f * x };
        // At 600 the half-sides run 300, 263 and so on to 41: the innermost keeps the division's
        // remainder of 4.
        x -= ringWidth;
    }
}
