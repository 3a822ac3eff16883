#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A component's picture kept in an image between repaints, as the framework's buffering
// keeps it, but never an image larger than `maximumPixels`: there, or where the image's
// memory cannot be had, the component is painted directly at each repaint instead, and
// the log says so once. A window has no upper size, and an image of its whole area
// would take gigabytes.
class BoundedImageCache : public juce::CachedComponentImage
{
public:
    // 64 MiB at four bytes a pixel: a square of 4096, the largest the tool draws, at scale 1.
    static constexpr juce::int64 defaultMaximumPixels = juce::int64 { 4096 } * 4096;

    // The image is made by `imageType`: by default, the platform's own, or on X11, where
    // the framework renders in software into windows of four-byte pixels, images of that
    // layout.
    explicit BoundedImageCache (juce::Component& owner, juce::int64 maximumPixels = defaultMaximumPixels,
                                std::unique_ptr<juce::ImageType> imageType = defaultImageType());

    static std::unique_ptr<juce::ImageType> defaultImageType();

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    // Whether `image` now covers `imageBounds`, made afresh when it did not.
    bool holdImageOf (juce::Rectangle<int> imageBounds);
    void paintIntoImage (float scale);
    void paintDirectly (juce::Graphics&, const juce::String& reason);

    juce::Component& owner;
    const juce::int64 maximumPixels;
    const std::unique_ptr<juce::ImageType> imageType;
    juce::Image image;
    juce::RectangleList<int> validArea;
    bool toldTheLog = false;
};
