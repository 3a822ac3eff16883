#pragma once

#include "engine/Quillbramble.h"

namespace ostra
{
// Read access to the engine's inner state, for tests only.
struct QuillbrambleProbe
{
    static const RingBuffer& ring (const Quillbramble& e)               { return e.ring; }
    static const Head& head (const Quillbramble& e, size_t k)           { return e.heads[k]; }
    static int targetDistance (const Quillbramble& e)                   { return e.targetDistance; }
    static int activeHeads (const Quillbramble& e)                      { return e.activeHeads; }
    static float readPointer (const Quillbramble& e)                    { return e.readPointer; }
    static float pointerSpeed (const Quillbramble& e)                   { return e.pointerSpeed; }
    static float windowLength (const Quillbramble& e)                   { return e.windowLength; }
    static bool seeking (const Quillbramble& e)                         { return e.seeking; }
    static float smoothedOffset (const Quillbramble& e)                 { return e.smoothedOffset; }
    static const OnePoleFilter& filter (const Quillbramble& e, size_t c) { return e.feedbackFilters[c]; }

    // Distance from the read pointer forward to the write index.
    static float distance (const Quillbramble& e)
    {
        const auto w = static_cast<float> (e.ring.getWriteIndex());
        return e.readPointer <= w ? w - e.readPointer
                                  : w - (e.readPointer - static_cast<float> (e.ring.getCapacity()));
    }
};
} // namespace ostra
