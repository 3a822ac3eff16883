#pragma once

#include "engine/Quillbramble.h"

#include <cstddef>

namespace ostra
{
// Read access to the engine's inner state, for tests only.
struct QuillbrambleProbe
{
    // clang-format off
    static const RingBuffer& ring (const Quillbramble& e)               { return e.ring; }
    static const HeadBank& heads (const Quillbramble& e)                { return e.heads; }
    static int targetDistance (const Quillbramble& e)                   { return e.targetDistance; }
    static int activeHeads (const Quillbramble& e)                      { return e.activeHeads; }
    static float readPointer (const Quillbramble& e)                    { return e.motion.readPointer; }
    static float pointerSpeed (const Quillbramble& e)                   { return e.motion.pointerSpeed; }
    static float windowLength (const Quillbramble& e)                   { return e.motion.windowLength; }
    static bool seeking (const Quillbramble& e)                         { return e.motion.seeking; }
    static float smoothedOffset (const Quillbramble& e)                 { return e.smoothedOffset; }
    static const OnePoleFilter& filters (const Quillbramble& e)          { return e.feedbackFilters; }
    // clang-format on

    // A slot as stored, the guard slot after the last one included.
    static float slot (const RingBuffer& ring, RingBuffer::Channel channel, int index)
    {
        return ring.frames()[2 * static_cast<std::ptrdiff_t> (index) + channel];
    }

    // Distance from the read pointer forward to the write index.
    static float distance (const Quillbramble& e)
    {
        const auto w = static_cast<float> (e.ring.getWriteIndex());
        const auto r = e.motion.readPointer;
        return r <= w ? w - r : w - (r - static_cast<float> (e.ring.getCapacity()));
    }
};
} // namespace ostra
