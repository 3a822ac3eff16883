#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Reading line drawings back from pictures: how dark a pixel is, and whether a circle
// around a centre is drawn, dashed or left white.
namespace ink
{
constexpr int black = 100; // at least this dark: a 0.5-wide line blurred over a pixel
constexpr int white = 10; // at most this dark

// 0 for white, 255 for black.
inline int of (const juce::Image& image, int x, int y)
{
    return 255 - static_cast<int> (image.getPixelAt (x, y).getBrightness() * 255.0f);
}

// The darkest pixel next to the point.
inline int near (const juce::Image& image, juce::Point<float> p)
{
    auto darkest = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            darkest = std::max (darkest, of (image, juce::roundToInt (p.x) + dx, juce::roundToInt (p.y) + dy));
    return darkest;
}

// A point `radius` from `centre`, `angle` clockwise from 12 o'clock.
inline juce::Point<float> at (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// Whether each of `count` points evenly spread around the circle is at least `level` dark.
inline std::vector<bool> around (const juce::Image& image, juce::Point<float> centre, float radius, int count,
                                 int level = black)
{
    std::vector<bool> inked;
    for (int k = 0; k < count; ++k)
        inked.push_back (near (image, at (centre, radius, 2.0f * juce::MathConstants<float>::pi * (float) k / (float) count)) >= level);
    return inked;
}

// The dashes along a circle sampled by around(): how many, and the share they cover.
struct Dashes
{
    int count;
    float cover;
};

inline Dashes dashes (const std::vector<bool>& inked)
{
    const auto n = inked.size();
    auto count = 0, covered = 0;
    for (size_t k = 0; k < n; ++k)
    {
        covered += inked[k] ? 1 : 0;
        count += inked[k] && ! inked[(k + n - 1) % n] ? 1 : 0;
    }
    return { count, (float) covered / (float) n };
}
} // namespace ink
