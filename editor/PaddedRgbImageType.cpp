#include "editor/PaddedRgbImageType.h"

namespace
{
class PaddedRgbPixels : public juce::ImagePixelData
{
public:
    PaddedRgbPixels (int w, int h, bool clearImage)
        : ImagePixelData (juce::Image::RGB, w, h),
          lineStride (pixelStride * (size_t) juce::jmax (1, w))
    {
        // Left null where the memory cannot be had, as the framework's software images are.
        pixels.allocate (lineStride * (size_t) juce::jmax (1, h), clearImage);
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
    {
        const auto offset = (size_t) x * pixelStride + (size_t) y * lineStride;
        bitmap.data = pixels == nullptr ? nullptr : pixels + offset;
        bitmap.size = pixels == nullptr ? 0 : lineStride * (size_t) height - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = (int) lineStride;
        bitmap.pixelStride = (int) pixelStride;

        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    juce::ImagePixelData::Ptr clone() override
    {
        auto* copy = new PaddedRgbPixels (width, height, false);
        if (copy->pixels != nullptr && pixels != nullptr)
            std::memcpy (copy->pixels, pixels, lineStride * (size_t) height);
        return *copy;
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<PaddedRgbImageType>(); }

private:
    static constexpr size_t pixelStride = 4;
    const size_t lineStride;
    juce::HeapBlock<juce::uint8> pixels;
};
} // namespace

juce::ImagePixelData::Ptr PaddedRgbImageType::create (juce::Image::PixelFormat format, int width, int height, bool clearImage) const
{
    if (format != juce::Image::RGB)
        return juce::SoftwareImageType().create (format, width, height, clearImage);

    return *new PaddedRgbPixels (width, height, clearImage);
}

// Not the framework's software type (2): an image of that type converted to this one
// takes the four-byte layout.
int PaddedRgbImageType::getTypeID() const
{
    return 0x51425247;
}
