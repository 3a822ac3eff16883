#pragma once

#include "editor/RingLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The static artwork under the ring controls: white ground, the maker's logo, the
// product name around the outer ring and four guide circles. Every coordinate comes
// from the editor's ring layout, never from the panel's own bounds.
class BackgroundComponent : public juce::Component
{
public:
    // It paints opaque white over the whole of itself first: its image is copied onto the
    // window, not blended, and nothing beneath it is painted.
    BackgroundComponent() { setOpaque (true); }
    ~BackgroundComponent() override = default;

    void paint (juce::Graphics&) override;

    // The editor's geometry, set by the editor before the panel is first shown.
    RingLayout* layout = nullptr;

private:
    void drawLogo (juce::Graphics&) const;
    void drawTitle (juce::Graphics&) const;
    void drawGuideCircles (juce::Graphics&) const;
    void drawCircle (juce::Graphics&, juce::Rectangle<float> area, const std::vector<float>& dashLengths) const;

    juce::PathStrokeType stroke { 0.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
};
