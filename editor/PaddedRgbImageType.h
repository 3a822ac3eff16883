#pragma once

#include <juce_graphics/juce_graphics.h>

// Software images whose RGB pixels take four bytes each, the fourth unused, as an X
// server's windows of depth 24 keep theirs. Such an image is copied onto a window's image
// of that layout a row at a time, where the framework's own three-byte RGB pixels are
// converted one by one. Other formats are the framework's software images.
class PaddedRgbImageType : public juce::ImageType
{
public:
    juce::ImagePixelData::Ptr create (juce::Image::PixelFormat, int width, int height, bool clearImage) const override;
    int getTypeID() const override;
};
