#include "tests/plugin/AllocationFailure.h"
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
constexpr int blockSize = 512;

// A block of noise through the processor: whether any sample came out, and whether
// every one is finite and within -1..1.
struct BlockResult
{
    bool sounds, clean;
};

BlockResult processNoise (QuillbrambleProcessor& processor, juce::Random& random)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    harness::fillNoise (buffer, random);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    return { buffer.getMagnitude (0, blockSize) > 0.0f, harness::isClean (buffer) };
}
} // namespace

// A prepare at a rate whose ring the memory cannot hold, as a host short of memory
// meets it: nothing is thrown into the host, every block is then silence (never the
// old ring at its old rate), and the next prepare that gets its memory plays again.
TEST (AllocationFailure, APrepareWithoutMemoryForItsRingGivesSilenceUntilOneSucceeds)
{
    QuillbrambleProcessor processor;
    harness::setPlain (processor, "dry_wet", 0.5f);
    processor.prepareToPlay (48000.0, blockSize);
    juce::Random random { 17 };
    ASSERT_TRUE (processNoise (processor, random).sounds);

    {
        // The ring at 96 kHz takes 6 MB; nothing else the processor allocates comes near.
        const AllocationFailure shortOfMemory (1 << 20);
        EXPECT_NO_THROW (processor.prepareToPlay (96000.0, blockSize));
    }

    EXPECT_FALSE (processor.isReadyToPlay());
    for (int b = 0; b < 10; ++b)
        ASSERT_FALSE (processNoise (processor, random).sounds) << "block " << b;

    processor.prepareToPlay (96000.0, blockSize);
    EXPECT_TRUE (processor.isReadyToPlay());
    const auto after = processNoise (processor, random);
    EXPECT_TRUE (after.sounds);
    EXPECT_TRUE (after.clean);
}

// An engine whose ring the memory could not hold at construction has no slots: a frozen
// record, which anchors the write index in the ring, finds none to anchor it in, as it
// is applied by the constructor and afterwards, and the engine stays without a ring.
TEST (AllocationFailure, AnEngineWithoutARingTakesAFrozenRecord)
{
    // clang-format off
    const ostra::Quillbramble::Parameters frozen { .freeze = true, .dryWet = 0.5f, .bufferSize = 1.0f, .readSpeed = 0.0f,
                                                   .feedback = 1.0f, .headCount = 1.0f, .headRatio = 1.0f, .readOffset = 0.0f };
    // clang-format on
    std::optional<ostra::Quillbramble> engine;
    {
        const AllocationFailure shortOfMemory (1 << 20);
        engine.emplace (frozen, std::make_shared<ostra::ExchangeBuffer>());
    }

    ASSERT_FALSE (engine->hasRing());
    engine->updateParameters (frozen);
    EXPECT_FALSE (engine->hasRing());
}
