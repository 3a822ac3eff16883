#include "editor/BoundedImageCache.h"
#include "tests/support/OpenEditor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <unistd.h>

namespace
{
// What the framework's software image is when the memory of its pixels cannot be had:
// an image of its size whose pixels are null.
struct UnallocatedImageType : juce::ImageType
{
    struct Pixels : juce::ImagePixelData
    {
        using ImagePixelData::ImagePixelData;

        std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
        {
            return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (this));
        }

        void initialiseBitmapData (juce::Image::BitmapData& bitmap, int, int, juce::Image::BitmapData::ReadWriteMode) override
        {
            bitmap.data = nullptr;
            bitmap.size = 0;
            bitmap.pixelFormat = pixelFormat;
            bitmap.pixelStride = 4;
            bitmap.lineStride = 4 * width;
        }

        juce::ImagePixelData::Ptr clone() override { return new Pixels (pixelFormat, width, height); }
        std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<UnallocatedImageType>(); }
    };

    juce::ImagePixelData::Ptr create (juce::Image::PixelFormat format, int width, int height, bool) const override
    {
        return new Pixels (format, width, height);
    }

    int getTypeID() const override { return 0x7e57; }
};

// The lines written to the framework's log while it exists.
struct LogLines : juce::Logger
{
    LogLines() { juce::Logger::setCurrentLogger (this); }
    ~LogLines() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::StringArray lines;
};

// The memory the process holds in pages of its own, where the system says.
std::optional<juce::int64> residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    juce::int64 size = 0, resident = 0;
    if (! (statm >> size >> resident))
        return {};
    return resident * sysconf (_SC_PAGESIZE);
}

// The editor's top-left corner, 600 x 600, painted at `scale` twice, as two repaints.
juce::Image paintCorner (const OpenEditor& open, float scale)
{
    juce::Image image (juce::Image::ARGB, 600, 600, true, juce::SoftwareImageType());
    for (int repaint = 0; repaint < 2; ++repaint)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        open.editor->paintEntireComponent (g, true);
    }
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData one (a, juce::Image::BitmapData::readOnly), other (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (one.getLinePointer (y), other.getLinePointer (y), (size_t) (one.pixelStride * a.getWidth())) != 0)
            return false;
    return true;
}
} // namespace

TEST (BoundedImageCache, PaintsAPanelWhoseImageWouldBeTooLargeDirectlyAndSaysSoOnce)
{
    // Each an image of some 100 to 270 MB, were the panel kept whole.
    struct Case
    {
        int size;
        float scale;
    };
    // The first text painted loads the system's fonts, tens of MB under the sanitizers
    // with many fonts installed: that is paid before measuring, as a host's editor paid it.
    paintCorner (OpenEditor(), 1.0f);

    for (const auto c : { Case { 8192, 1.0f }, Case { 2500, 2.0f } })
    {
        const OpenEditor open (c.size);
        const auto before = residentBytes();
        ASSERT_TRUE (before.has_value()) << "no /proc/self/statm";

        const LogLines log;
        const auto painted = paintCorner (open, c.scale);

        // No more than the image the cache may keep (the sanitizers' own books take some).
        EXPECT_LT (*residentBytes() - *before, BoundedImageCache::defaultMaximumPixels * 4) << c.size << " at " << c.scale;
        EXPECT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");

        // As the framework paints a panel kept in no image at all.
        open.panel().setCachedComponentImage (nullptr);
        EXPECT_TRUE (samePixels (painted, paintCorner (open, c.scale))) << c.size << " at " << c.scale;
    }
}

TEST (BoundedImageCache, PaintsDirectlyWhenTheMemoryOfItsImageCannotBeHad)
{
    const OpenEditor open;
    const auto expected = paintCorner (open, 1.0f);

    auto& panel = open.panel();
    panel.setCachedComponentImage (
        new BoundedImageCache (panel, BoundedImageCache::defaultMaximumPixels, std::make_unique<UnallocatedImageType>()));

    const LogLines log;
    EXPECT_TRUE (samePixels (paintCorner (open, 1.0f), expected));
    EXPECT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
}
