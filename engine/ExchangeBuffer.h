#pragma once

#include <mutex>

namespace ostra
{
// The one path from the audio side to the editor. Both sides only ever try the
// lock; whoever finds it taken skips its turn, so neither waits for the other.
struct ExchangeBuffer
{
    struct Values
    {
        float feedback, dryWet, startPosition, loopFraction, endPosition,
            readSpeed, headRatio, headCount, headPhase, readOffset;
    };

    std::mutex mutex;
    Values values {};
};
} // namespace ostra
