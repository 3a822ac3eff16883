#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A slider that takes presses only inside the disc inscribed in its bounds, so that
// stacked ring controls each own the band between their disc and the next smaller
// one. The radius and the centre's x come from the width, the centre's y from the
// height; points on the circle count as inside.
class circleSlider : public juce::Slider
{
public:
    ~circleSlider() override = default;

    bool hitTest (int x, int y) override
    {
        const auto r = getWidth() / 2;
        const auto dx = x - r;
        const auto dy = y - getHeight() / 2;
        return dx * dx + dy * dy <= r * r;
    }
};
