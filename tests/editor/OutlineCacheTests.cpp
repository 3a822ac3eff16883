#include "editor/OutlineCache.h"

#include <gtest/gtest.h>

namespace
{
const juce::PathStrokeType hairline { 0.001f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
const juce::PathStrokeType thick { 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
const juce::PathStrokeType thin { 0.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };

juce::Path arc (float to)
{
    juce::Path path;
    path.addCentredArc (300.0f, 300.0f, 170.0f, 170.0f, 0.4f, 0.0f, to, true);
    return path;
}

// Of curves, which the stroke flattens more finely at a finer resolution.
juce::Path circle (float radius)
{
    juce::Path path;
    path.addEllipse (300.0f - radius, 300.0f - radius, 2.0f * radius, 2.0f * radius);
    return path;
}

struct Stroke
{
    juce::Path path;
    std::optional<OutlineCache::Arrowheads> arrowheads;
    const juce::PathStrokeType* type;
    float scale;
};

// The outline the framework's own stroke makes of it.
juce::Path madeAfresh (const Stroke& s)
{
    auto shape = s.path;
    if (s.arrowheads)
        hairline.createStrokeWithArrowheads (shape, shape, s.arrowheads->startWidth, s.arrowheads->startLength,
                                             s.arrowheads->endWidth, s.arrowheads->endLength, {}, 1.0f);
    juce::Path outline;
    s.type->createStrokedPath (outline, shape, {}, s.scale);
    return outline;
}
} // namespace

// Paint after paint, the second stroke of each changes in one of the things its outline
// is made from, or in none; the first stays. Each outline is the one made afresh.
TEST (OutlineCache, GivesEachStrokeTheOutlineOfWhatItIsNow)
{
    const OutlineCache::Arrowheads heads { 0.0f, 0.0f, 6.0f, 10.0f };
    const Stroke first { arc (2.0f), {}, &thin, 1.0f };
    const Stroke second[] = {
        { arc (1.0f), heads, &thick, 1.0f }, // as it was first made
        { arc (1.0f), heads, &thick, 1.0f }, // unchanged
        { arc (1.5f), heads, &thick, 1.0f }, // the path
        { arc (1.5f), OutlineCache::Arrowheads { 0.0f, 0.0f, 3.0f, 3.0f }, &thick, 1.0f }, // the arrowheads
        { arc (1.5f), {}, &thick, 1.0f }, // none
        { arc (1.5f), {}, &thin, 1.0f }, // the stroke
        { circle (244.5f), {}, &thin, 1.0f },
        { circle (244.5f), {}, &thin, 2.0f }, // the resolution
        { circle (244.5f), {}, &thin, 2.0f },
    };

    OutlineCache cache (hairline);
    for (size_t paint = 0; paint < std::size (second); ++paint)
    {
        cache.startPaint();
        for (const auto* stroke : { &first, &second[paint] })
            EXPECT_EQ (cache.outline (stroke->path, stroke->arrowheads, *stroke->type, stroke->scale), madeAfresh (*stroke))
                << "paint " << paint;
    }
}
