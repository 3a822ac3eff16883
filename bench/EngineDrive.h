#pragma once

#include "engine/Quillbramble.h"
#include "tests/support/SineSource.h"

#include <array>
#include <optional>

// Drives the engine as the processor does: one parameter record per 512-frame
// block, with slowly changing values (or a setting held still), then the block's
// frames, either one call per frame or one call for the block, in place.
class EngineDrive
{
public:
    // A setting a user holds: the heads' offset, the buffer's seconds, the head ratio.
    struct Setting
    {
        float readOffset, bufferSize, headRatio;
        bool freeze = false;
    };

    static constexpr int sampleRate = 48000;
    static constexpr int blockSize = 512;

    enum class Path
    {
        frames,
        block
    };

    EngineDrive (int heads, Path enginePath, std::optional<Setting> held = std::nullopt, int rate = sampleRate)
        : path (enginePath),
          headCount (static_cast<float> (heads)),
          setting (held),
          engine (parametersFor (0), std::make_shared<ostra::ExchangeBuffer>())
    {
        engine.prepare (rate);
    }

    // False where this build or this machine cannot run `set`.
    bool use (ostra::InstructionSet set) { return engine.useInstructionSet (set); }

    // Runs `blocks` blocks and returns a sum of the output, so that nothing is
    // optimised away.
    float runBlocks (long blocks)
    {
        auto sum = 0.0f;
        for (long b = 0; b < blocks; ++b, ++block)
        {
            engine.updateParameters (parametersFor (block));
            sum += path == Path::frames ? runFrames() : runBlock();
        }
        return sum;
    }

private:
    float runFrames()
    {
        auto sum = 0.0f;
        for (int i = 0; i < blockSize; ++i)
        {
            const auto x = sine.next();
            const auto out = engine.processStereo ({ x, -x });
            sum += out[0] + out[1];
        }
        return sum;
    }

    float runBlock()
    {
        sine.fill (left.data(), right.data(), blockSize);

        engine.process (left.data(), right.data(), left.data(), right.data(), blockSize);

        auto sum = 0.0f;
        for (size_t i = 0; i < blockSize; ++i)
            sum += left[i] + right[i];
        return sum;
    }

    ostra::Quillbramble::Parameters parametersFor (long b) const
    {
        if (setting)
            // clang-format off
            return { .freeze = setting->freeze, .dryWet = 0.7f, .bufferSize = setting->bufferSize, .readSpeed = 1.0f,
                     .feedback = setting->freeze ? 1.0f : 0.6f, .headCount = headCount, .headRatio = setting->headRatio,
                     .readOffset = setting->readOffset };
        // clang-format on
        const auto t = static_cast<float> (b % 2000) / 2000.0f;
        // clang-format off
        return { .freeze = false, .dryWet = 0.7f, .bufferSize = 0.2f + 0.6f * t, .readSpeed = 0.5f + t,
                 .feedback = 0.6f, .headCount = headCount, .headRatio = -1.3f + 0.2f * t, .readOffset = 0.1f * t };
        // clang-format on
    }

    Path path;
    float headCount;
    std::optional<Setting> setting;
    ostra::Quillbramble engine;
    long block = 0;
    SineSource sine;
    std::array<float, blockSize> left {}, right {};
};
