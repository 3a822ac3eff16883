#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>

// Elements on the longest path from the root down, text elements aside.
inline int depthOf (const juce::XmlElement& xml)
{
    int deepest = 0;
    for (const auto* child : xml.getChildIterator())
        if (! child->isTextElement())
            deepest = std::max (deepest, depthOf (*child));
    return deepest + 1;
}
