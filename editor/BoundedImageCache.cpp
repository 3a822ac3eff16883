#include "editor/BoundedImageCache.h"

#include "editor/PaddedRgbImageType.h"

namespace
{
juce::String tooLarge (double pixels, juce::int64 maximumPixels)
{
    const auto bytes = (juce::int64) juce::jmin (pixels * 4.0, 1.0e18);
    return "its image would take " + juce::File::descriptionOfSizeInBytes (bytes) + ", more than the "
           + juce::File::descriptionOfSizeInBytes (maximumPixels * 4) + " kept";
}
} // namespace

BoundedImageCache::BoundedImageCache (juce::Component& c, juce::int64 maximum, std::unique_ptr<juce::ImageType> type)
    : owner (c),
      maximumPixels (maximum),
      imageType (std::move (type))
{
}

// Within the bound, as the framework's own buffering does, so that the pixels are the same.
void BoundedImageCache::paint (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto bounds = owner.getLocalBounds();

    // Counted in floating point: at a host's scale the product may not fit in an int.
    const auto pixels = (double) bounds.getWidth() * scale * (double) bounds.getHeight() * scale;

    if (pixels > (double) maximumPixels)
        return paintDirectly (g, tooLarge (pixels, maximumPixels));

    const auto imageBounds = bounds * scale;

    if (! holdImageOf (imageBounds))
        return paintDirectly (g, "the memory of its image cannot be had");

    if (! validArea.containsRectangle (bounds))
        paintIntoImage (scale);

    validArea = bounds;

    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    g.drawImageTransformed (image,
                            juce::AffineTransform::scale ((float) bounds.getWidth() / (float) imageBounds.getWidth(),
                                                          (float) bounds.getHeight() / (float) imageBounds.getHeight()),
                            false);
}

std::unique_ptr<juce::ImageType> BoundedImageCache::defaultImageType()
{
#if JUCE_LINUX || JUCE_BSD
    return std::make_unique<PaddedRgbImageType>();
#else
    return std::make_unique<juce::NativeImageType>();
#endif
}

bool BoundedImageCache::holdImageOf (juce::Rectangle<int> imageBounds)
{
    if (image.isValid() && image.getBounds() == imageBounds)
        return true;

    validArea.clear();
    image = juce::Image (owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, juce::jmax (1, imageBounds.getWidth()),
                         juce::jmax (1, imageBounds.getHeight()), ! owner.isOpaque(), *imageType);

    // The framework's software images leave their pixels null when the allocation fails.
    if (juce::Image::BitmapData (image, juce::Image::BitmapData::readOnly).data != nullptr)
        return true;

    image = {};
    return false;
}

void BoundedImageCache::paintIntoImage (float scale)
{
    juce::Graphics imageGraphics (image);
    auto& context = imageGraphics.getInternalContext();
    context.addTransform (juce::AffineTransform::scale (scale));

    for (const auto& valid : validArea)
        context.excludeClipRectangle (valid);

    if (! owner.isOpaque())
    {
        context.setFill (juce::Colours::transparentBlack);
        context.fillRect (owner.getLocalBounds(), true);
        context.setFill (juce::Colours::black);
    }

    owner.paintEntireComponent (imageGraphics, true);
}

void BoundedImageCache::paintDirectly (juce::Graphics& g, const juce::String& reason)
{
    image = {};
    validArea.clear();

    if (! toldTheLog)
    {
        toldTheLog = true;
        juce::Logger::writeToLog ("Quillbramble: the editor paints a picture of " + juce::String (owner.getWidth()) + " x "
                                  + juce::String (owner.getHeight())
                                  + " at each repaint instead of keeping it as an image: " + reason);
    }

    owner.paintEntireComponent (g, false);
}

bool BoundedImageCache::invalidateAll()
{
    validArea.clear();
    return true;
}

bool BoundedImageCache::invalidate (const juce::Rectangle<int>& area)
{
    validArea.subtract (area);
    return true;
}

void BoundedImageCache::releaseResources()
{
    image = {};
}
