#pragma once

#include "editor/BackgroundComponent.h"
#include "editor/EmptyKnob.h"
#include "editor/OutlineCache.h"
#include "editor/RingLayout.h"
#include "editor/circleSlider.h"
#include "engine/ExchangeBuffer.h"
#include "plugin/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class QuillbrambleProcessor;

// The plug-in window: seven invisible ring controls, one per parameter, stacked over
// the painted panel, in a square no narrower than 500 that repaints every 16 ms.
class QuillbrambleEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    // Every operation: the message thread.
    explicit QuillbrambleEditor (QuillbrambleProcessor&);
    ~QuillbrambleEditor() override;

    void setScaleFactor (float newScale) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    // The scales taken from a host: a window between a quarter and eight times the
    // editor's own size covers every display, and its size stays far inside an int.
    static constexpr float minimumScale = 0.25f, maximumScale = 8.0f;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    struct Control
    {
        circleSlider& slider;
        std::unique_ptr<SliderAttachment>& attachment;
    };

    // Each parameter's slider and attachment, in the parameter table's order.
    std::array<Control, parameters::count> controls() noexcept;

    // The sliders of rings 1 to 7, outermost first: also their stacking order.
    std::array<circleSlider*, parameters::count> ringSliders() noexcept;

    // Declared first so that it outlives the sliders that use it.
    EmptyKnob emptyKnob;
    RingLayout ringLayout;
    juce::ComponentBoundsConstrainer constrainer;

    circleSlider readSpeedSlider, feedbackSlider, bufferSizeSlider, dryWetSlider, nbHeadSlider,
        headRatioSlider, readOffsetSlider;

    BackgroundComponent background;

    // After the sliders, so that each attachment goes before its slider.
    std::unique_ptr<SliderAttachment> readSpeedAttachment, feedbackAttachment, bufferSizeAttachment,
        dryWetAttachment, nbHeadAttachment, headRatioAttachment,
        readOffsetAttachment;

    std::shared_ptr<ostra::ExchangeBuffer> exchangeBuffer;
    ostra::ExchangeBuffer::Values snapshot {};

    juce::PathStrokeType thickStroke { 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    juce::PathStrokeType hairlineStroke { 0.001f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    juce::PathStrokeType thinStroke { 0.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    OutlineCache outlines { hairlineStroke };

    QuillbrambleProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillbrambleEditor)
};
