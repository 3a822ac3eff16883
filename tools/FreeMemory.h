#pragma once

#include <juce_core/juce_core.h>

// Whether the allocator can give `bytes` now: asked without touching the pages, and
// given back at once. What is asked for afterwards is there unless something else
// took it meanwhile, so a caller still checks what it then allocates where it can.
class FreeMemory
{
public:
    static bool canAllocate (juce::int64 bytes);
};
