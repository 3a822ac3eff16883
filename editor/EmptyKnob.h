#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of every ring control: nothing at all. What the user sees is the panel
// beneath and the display drawn over everything.
class EmptyKnob : public juce::LookAndFeel_V4
{
public:
    ~EmptyKnob() override = default;

    void drawLinearSlider (juce::Graphics&, int, int, int, int, float, float, float,
                           juce::Slider::SliderStyle, juce::Slider&) override {}

    void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override {}
};
