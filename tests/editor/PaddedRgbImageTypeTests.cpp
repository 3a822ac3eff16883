#include "editor/BoundedImageCache.h"
#include "editor/PaddedRgbImageType.h"
#include "tests/support/OpenEditor.h"

#include <gtest/gtest.h>

namespace
{
// Antialiased edges, text, a gradient and an image drawn between pixels and scaled:
// each of the renderer's fills at least once.
void drawEverything (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setGradientFill (juce::ColourGradient (juce::Colours::red, 3.0f, 5.0f, juce::Colours::blue, 90.0f, 70.0f, false));
    g.fillEllipse (7.3f, 4.6f, 61.2f, 40.9f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawText ("Quillbramble", 2, 50, 90, 20, juce::Justification::centred);
    juce::Path arc;
    arc.addCentredArc (50.0f, 40.0f, 30.0f, 25.0f, 0.3f, 0.0f, 4.0f, true);
    g.strokePath (arc, juce::PathStrokeType (2.5f));

    juce::Image tile (juce::Image::ARGB, 9, 7, true);
    tile.setPixelAt (4, 3, juce::Colours::green.withAlpha (0.5f));
    tile.setPixelAt (1, 1, juce::Colours::orange);
    g.drawImageTransformed (tile, juce::AffineTransform::scale (3.7f).translated (11.4f, 13.8f));
}

juce::Image drawn (const juce::ImageType& type)
{
    juce::Image image (juce::Image::RGB, 97, 83, true, type);
    juce::Graphics g (image);
    drawEverything (g);
    return image;
}

void expectSameColours (const juce::Image& actual, const juce::Image& expected)
{
    ASSERT_EQ (actual.getBounds(), expected.getBounds());
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            ASSERT_EQ (actual.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << ", " << y;
}

// The editor at `scale`, as a window of its size shows it: its panel from the cache it has.
juce::Image paintAt (const OpenEditor& open, float scale)
{
    const auto side = juce::roundToInt ((float) open.editor->getWidth() * scale);
    juce::Image image (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
    for (int repaint = 0; repaint < 2; ++repaint)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        open.editor->paintEntireComponent (g, true);
    }
    return image;
}
} // namespace

TEST (PaddedRgbImageType, KeepsEachPixelInFourBytesWithTheFrameworksColours)
{
    const PaddedRgbImageType padded;
    auto image = drawn (padded);

    EXPECT_FALSE (image.hasAlphaChannel());
    const juce::Image::BitmapData whole (image, juce::Image::BitmapData::readOnly);
    EXPECT_EQ (whole.pixelStride, 4);
    EXPECT_EQ (whole.lineStride, 4 * image.getWidth());

    expectSameColours (image, drawn (juce::SoftwareImageType()));

    // A part of it starts at its own pixel.
    const juce::Image::BitmapData part (image, 5, 9, 20, 20, juce::Image::BitmapData::readOnly);
    EXPECT_EQ (part.getPixelColour (0, 0), image.getPixelAt (5, 9));
    EXPECT_EQ (part.getPixelColour (19, 19), image.getPixelAt (24, 28));
}

TEST (PaddedRgbImageType, CopiesAndClonesWholeAndLeavesOtherFormatsToTheFramework)
{
    const PaddedRgbImageType padded;
    const auto source = drawn (padded);

    juce::Image copy (juce::Image::RGB, source.getWidth(), source.getHeight(), true, padded);
    juce::Graphics (copy).drawImageAt (source, 0, 0);
    expectSameColours (copy, source);

    auto clone = source.createCopy();
    juce::Graphics (clone).fillRect (0, 0, 10, 10);
    expectSameColours (source, drawn (padded));
    EXPECT_EQ (clone.getPixelAt (96, 82), source.getPixelAt (96, 82));
    EXPECT_EQ (clone.getPixelAt (0, 0), juce::Colours::black);

    for (const auto format : { juce::Image::ARGB, juce::Image::SingleChannel })
    {
        const juce::Image other (format, 10, 10, true, padded);
        const juce::Image::BitmapData pixels (other, juce::Image::BitmapData::readOnly);
        EXPECT_EQ (pixels.pixelFormat, format);
        EXPECT_EQ (pixels.pixelStride, format == juce::Image::ARGB ? 4 : 1);
    }
}

TEST (PaddedRgbImageType, HoldsTheEditorsPanelWithThePixelsOfOnePaintedDirectly)
{
    for (const auto scale : { 1.0f, 1.5f })
    {
        const OpenEditor open;
        auto& panel = open.panel();
        panel.setCachedComponentImage (new BoundedImageCache (panel, BoundedImageCache::defaultMaximumPixels,
                                                              std::make_unique<PaddedRgbImageType>()));
        const auto cached = paintAt (open, scale);

        panel.setCachedComponentImage (nullptr);
        expectSameColours (cached, paintAt (open, scale));
    }
}
