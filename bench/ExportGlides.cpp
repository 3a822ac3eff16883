// The two glides a user meets in an export, measured on the engine at 48 kHz:
// - the heads offset, smoothed once per block: how long a change takes to be 63 % and
//   95 % done, at the block sizes of live playback and of an offline bounce;
// - the read pointer after a re-activation (prepare), which clears the ring and moves
//   the write index but keeps the pointer: how long it glides before it reads at the
//   buffer size's distance again, after a first export of a given length.
#include "engine/Quillbramble.h"
#include "tests/engine/QuillbrambleProbe.h"

#include <cstdio>
#include <memory>
#include <vector>

using ostra::Quillbramble;
using ostra::QuillbrambleProbe;

namespace
{
constexpr int rate = 48000;

// The processor's start record (plugin/PluginProcessor.cpp) and its parameters' defaults
// (plugin/Parameters.cpp), as the engine receives them.
// clang-format off
constexpr Quillbramble::Parameters startRecord { .freeze = false, .dryWet = 0.5f, .bufferSize = 0.01f,
                                                 .readSpeed = 0.1f, .feedback = 0.1f, .headCount = 0.0f,
                                                 .headRatio = 0.0f, .readOffset = 0.0f };
// clang-format on
// clang-format off
constexpr Quillbramble::Parameters defaults { .freeze = false, .dryWet = 1.0f, .bufferSize = 1.0f, .readSpeed = 1.0f,
                                              .feedback = 0.3f, .headCount = 1.0f, .headRatio = 1.0f, .readOffset = 0.0f };
// clang-format on

// Blocks until the smoothed offset has covered `share` of a step from 0 to 0.5.
int blocksToCover (double share)
{
    Quillbramble engine (startRecord, std::make_shared<ostra::ExchangeBuffer>());
    engine.prepare (rate);
    auto p = defaults;
    p.readOffset = 0.5f;

    for (int blocks = 1;; ++blocks)
    {
        engine.updateParameters (p);
        if (QuillbrambleProbe::smoothedOffset (engine) >= share * 0.5)
            return blocks;
    }
}

// Seconds the read pointer seeks after a prepare that follows `secondsBefore` of
// playback at the defaults, in blocks of `blockSize` (none: a new instance's start).
double seekAfterReactivation (double secondsBefore, int blockSize)
{
    Quillbramble engine (startRecord, std::make_shared<ostra::ExchangeBuffer>());
    engine.prepare (rate);
    std::vector<float> left (static_cast<size_t> (blockSize)), right (left);

    const auto play = [&] (long frames) {
        for (long done = 0; done < frames; done += blockSize)
        {
            engine.updateParameters (defaults);
            engine.process (left.data(), right.data(), left.data(), right.data(), blockSize);
        }
    };

    play (static_cast<long> (secondsBefore * rate));
    engine.prepare (rate);
    engine.updateParameters (startRecord);

    long frames = 0;
    for (; frames < 60L * rate; frames += blockSize)
    {
        engine.updateParameters (defaults);
        engine.process (left.data(), right.data(), left.data(), right.data(), blockSize);
        if (! QuillbrambleProbe::seeking (engine))
            break;
    }

    return static_cast<double> (frames) / rate;
}
} // namespace

int main()
{
    const auto quick = blocksToCover (1.0 - 0.36787944117144233), settled = blocksToCover (0.95);
    std::printf ("heads offset: 63 %% of a change after %d blocks, 95 %% after %d blocks\n", quick, settled);

    for (const int blockSize : { 64, 512, 8192 })
        std::printf ("  %5d-frame blocks at %d Hz: %.3f s and %.3f s\n", blockSize, rate,
                     static_cast<double> (quick * blockSize) / rate, static_cast<double> (settled * blockSize) / rate);

    std::printf ("read pointer after a re-activation, at the defaults (buffer size 1 s), in 8192-frame blocks:\n");
    std::printf ("  a new instance, prepared once: seeks for %.2f s\n", seekAfterReactivation (0.0, 8192));
    for (const double first : { 1.0, 10.0, 60.0 })
        std::printf ("  after a %4.0f s export: seeks for %.2f s\n", first, seekAfterReactivation (first, 8192));

    return 0;
}
