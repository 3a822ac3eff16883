#include "editor/OutlineCache.h"

const juce::Path& OutlineCache::outline (const juce::Path& path, const std::optional<Arrowheads>& arrowheads,
                                         const juce::PathStrokeType& type, float scale)
{
    if (next == strokes.size())
        strokes.emplace_back();

    auto& stroke = strokes[next++];

    if (! stroke.made || stroke.path != path || stroke.arrowheads != arrowheads || stroke.type != type
        || stroke.scale != scale)
    {
        stroke.path = path;
        stroke.arrowheads = arrowheads;
        stroke.type = type;
        stroke.scale = scale;
        make (stroke, hairline);
        stroke.made = true;
    }

    return stroke.outline;
}

void OutlineCache::make (Stroke& stroke, const juce::PathStrokeType& hairline)
{
    auto shape = stroke.path;

    if (const auto& a = stroke.arrowheads)
        hairline.createStrokeWithArrowheads (shape, shape, a->startWidth, a->startLength, a->endWidth, a->endLength, {}, 1.0f);

    stroke.type.createStrokedPath (stroke.outline, shape, {}, stroke.scale);
}
