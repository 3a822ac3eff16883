#include "editor/BackgroundComponent.h"

#include "editor/TitleFont.h"

#include <BinaryData.h>

namespace
{
constexpr auto pi = juce::MathConstants<float>::pi;
}

void BackgroundComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.setFont (titleFont());

    drawLogo (g);
    drawTitle (g);
    drawGuideCircles (g);
}

void BackgroundComponent::drawLogo (juce::Graphics& g) const
{
    const auto logo = juce::Drawable::createFromImageData (BinaryData::logo_svg, BinaryData::logo_svgSize);

    if (logo == nullptr)
        return;

    // A 30 x 30 box at the bottom centre, its lower edge 10 above the rings' square.
    const auto c = layout->centre;
    const juce::Rectangle<float> box { c - 15.0f, 2.0f * c - 40.0f, 30.0f, 30.0f };

    // Empty content bounds give the identity, so the logo then stays at its own coordinates.
    logo->setTransform (juce::RectanglePlacement (juce::RectanglePlacement::centred)
                            .getTransformToFit (logo->getDrawableBounds(), box));
    logo->draw (g, 1.0f);
}

void BackgroundComponent::drawTitle (juce::Graphics& g) const
{
    const juce::StringArray letters { "Q", "u", "i", "l", "l", "b", "r", "a", "m", "b", "l", "e" };

    const auto c = layout->centre;
    const auto w = layout->ringWidth;
    const juce::Rectangle<int> box { static_cast<int> (c - w / 2.0f), 0, static_cast<int> (w), static_cast<int> (w) };

    // Each letter is turned a further seventh of a half-turn, so the twelve stand upright
    // around the top of ring 0, centred on it and reading clockwise. The rotation that
    // remains afterwards is left in place: it only moves where the circles' dashes start.
    g.addTransform (juce::AffineTransform::rotation (-13.0f * pi / 14.0f, c, c));

    for (const auto& letter : letters)
    {
        g.addTransform (juce::AffineTransform::rotation (pi / 7.0f, c, c));
        g.drawFittedText (letter, box, juce::Justification::centred, 1);
    }
}

void BackgroundComponent::drawGuideCircles (juce::Graphics& g) const
{
    // Circles 2 to 4 run along the middle of their control's band; the solid one lies
    // 10 outside the middle of the innermost band.
    const auto halfRing = layout->ringWidth / 2.0f;

    drawCircle (g, layout->dryWetBounds.reduced (halfRing).expanded (10.0f), {});
    drawCircle (g, layout->readSpeedBounds.reduced (halfRing), { 1.0f, 20.0f });
    drawCircle (g, layout->bufferSizeBounds.reduced (halfRing), { 10.0f });
    drawCircle (g, layout->feedbackBounds.reduced (halfRing), { 7.0f, 10.0f, 1.0f, 10.0f });
}

void BackgroundComponent::drawCircle (juce::Graphics& g, juce::Rectangle<float> area,
                                      const std::vector<float>& dashLengths) const
{
    juce::Path circle;
    circle.addEllipse (area);

    // The dashed outline is itself stroked, not filled, like the solid circle.
    if (! dashLengths.empty())
        stroke.createDashedStroke (circle, circle, dashLengths.data(), static_cast<int> (dashLengths.size()));

    g.strokePath (circle, stroke);
}
