/*
 * Compares the processor, sample for sample, with an engine driven by hand. A rig holds both,
 * prepares them alike and feeds them the same noise; for each block the engine gets the record the
 * processor's parameters should give, and the outputs must be equal. Because both carry state from
 * block to block, each block and each parameter update has to go to both, in the same order. Tests
 * that must show a difference can be heard copy the engine, run the copy another way and require
 * its output to differ. The remaining tests cover the mono layout, the floating-point mode,
 * refused sample rates and values that are not finite.
 */
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#if JUCE_INTEL
#include <xmmintrin.h>
#endif

using harness::expectedRecord;
using harness::setPlain;
using Parameters = ostra::Quillbramble::Parameters;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// clang-format off
constexpr Parameters startRecord { .freeze = false, .dryWet = 0.5f, .bufferSize = 0.01f, .readSpeed = 0.1f,
                                   .feedback = 0.1f, .headCount = 0.0f, .headRatio = 0.0f, .readOffset = 0.0f };
// clang-format on

// An engine driven by hand the way the processor should drive its own.
struct HandDrivenEngine
{
    // The engine is ready after construction, at the same 48 kHz the rig prepares its processor
    // for.
    HandDrivenEngine()
    {
        prepare (static_cast<int> (rate));
    }

    // Every prepare is followed by the start record, before any record made from parameters. The
    // comparison is exact, so a reference prepared in another order could drift from the
    // processor.
    void prepare (int sampleRate)
    {
        engine.prepare (sampleRate);
        engine.updateParameters (startRecord);
    }

    // The record is applied once, before the first frame, and holds for the whole block. Both
    // input samples are read before either is overwritten, since the buffer serves as input and
    // output.
    void process (Parameters record, juce::AudioBuffer<float>& buffer)
    {
        engine.updateParameters (record);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto out = engine.processStereo ({ buffer.getSample (0, i), buffer.getSample (1, i) });
            buffer.setSample (0, i, out[0]);
            buffer.setSample (1, i, out[1]);
        }
    }

    ostra::Quillbramble engine { startRecord, std::make_shared<ostra::ExchangeBuffer>() };
};

// The control register that holds the flush-to-zero and denormals-are-zero flags.
std::uint64_t floatingPointMode()
{
#if JUCE_INTEL
    return _mm_getcsr();
#elif defined(__aarch64__)
    std::uint64_t fpcr;
    asm volatile("mrs %0, fpcr"
                 : "=r"(fpcr));
    return fpcr;
#else
    // Other processors have no register read here, so the comparison before and after a block sees
    // 0 both times.
    return 0;
#endif
}

// Equality is exact, with no tolerance. A sample that is not a number is unequal to everything,
// itself included, so it makes the result false even when both buffers hold it. Channels and
// length are taken from the first buffer, and the second must be at least as large.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::not_equal_to<float>() (a.getSample (c, i), b.getSample (c, i)))
                return false;

    return true;
}

// Every parameter away from its default, so that a record field taken from the wrong
// parameter shows in the sound.
void setDistinctValues (QuillbrambleProcessor& processor, float variation = 0.0f)
{
    // The variation moves three of the values, so that a test can change the sound in small steps:
    // 0.011 gives a read speed of 0.761, a buffer size of 0.061 and a read offset of -0.211.
    setPlain (processor, "dry_wet", 0.8f);
    setPlain (processor, "read_speed", 0.75f + variation);
    setPlain (processor, "buffer_size", 0.05f + variation);
    setPlain (processor, "feedback", 0.4f);
    setPlain (processor, "read_offset", -0.2f - variation);
    setPlain (processor, "head_ratio", -1.5f);
    setPlain (processor, "nb_head", 3.0f);
}

// A processor and a reference engine, prepared alike and fed the same signal.
struct Rig
{
    // The reference has already been prepared by its own constructor when this body runs. The
    // parameters are set after the prepare, so the first block is also the first to carry them to
    // the engine.
    Rig()
    {
        processor.prepareToPlay (rate, blockSize);
        setDistinctValues (processor);
    }

    juce::AudioBuffer<float> nextInput (int frames = blockSize)
    {
        juce::AudioBuffer<float> input (2, frames);
        harness::fillNoise (input, random);
        return input;
    }

    // One block through both; true when they give the same samples.
    bool processBoth (Parameters record, const juce::AudioBuffer<float>& input)
    {
        // Both sides work in place, so each gets its own copy and the input stays as it was for a
        // caller that feeds it to a third engine.
        output = input;
        auto theirs = input;
        processor.processBlock (output, midi);
        reference.process (record, theirs);
        return sameSamples (output, theirs);
    }

    bool processBoth()
    {
        return processBoth (expectedRecord (processor), nextInput());
    }

    // Past the start-up glide, so that the heads play audio and not the cleared ring.
    void prime()
    {
        // 600 blocks of 256 frames are 153600 frames, or 3.2 seconds at 48 kHz. A failed assertion
        // leaves only this helper, and the calling test carries on.
        for (int b = 0; b < 600; ++b)
            ASSERT_TRUE (processBoth()) << "block " << b;
    }

    QuillbrambleProcessor processor;
    HandDrivenEngine reference;
    juce::MidiBuffer midi;
    juce::Random random { 7 };
    // Keeps what the processor gave for the latest block, for tests that look at it or compare it
    // with another engine's.
    juce::AudioBuffer<float> output;
};
} // namespace

TEST (Processor, RunsTheEngineWithOneRecordOfItsParametersPerBlock)
{
    Rig rig;

    for (int b = 0; b < 600; ++b)
    {
        // The parameters move at blocks 0, 50, 100 and so on up to 550, with variations from 0 to
        // 0.011, so both steady stretches and changes are compared.
        if (b % 50 == 0)
            setDistinctValues (rig.processor, 0.001f * static_cast<float> (b / 50));

        ASSERT_TRUE (rig.processBoth()) << "block " << b;
    }

    // The heads are heard, not only the dry input of at most 0.5 times its gain.
    auto loudest = 0.0f;
    for (int i = 0; i < blockSize; ++i)
        loudest = std::max (loudest, std::abs (rig.output.getSample (0, i)));

    // At a dry-wet of 0.8 the dry gain is sqrt(0.2) = 0.447, so noise of at most 0.5 gives at most
    // 0.224 by itself. A peak above that plus 0.01 has to contain sound from the heads.
    EXPECT_GT (loudest, std::sqrt (1.0f - 0.8f) * 0.5f + 0.01f);
}

TEST (Processor, FreezesFromFullFeedbackOnly)
{
    Rig rig;
    rig.prime();

    struct Case
    {
        float feedback;
        bool freezes;
    };

    // 0.99999 is one parameter step below full feedback. It runs second on the same rig, so it
    // also covers leaving the freeze that the first case started.
    for (const auto c : { Case { 1.0f, true }, Case { 0.99999f, false } })
    {
        SCOPED_TRACE (c.feedback);
        setPlain (rig.processor, "feedback", c.feedback);

        auto record = expectedRecord (rig.processor);
        // The value has to arrive unrounded: were 0.99999 snapped to 1, the second case would test
        // full feedback again.
        ASSERT_EQ (record.feedback, c.feedback);
        // The expected flag comes from the case and not from the helper, so the rule is stated
        // here independently.
        record.freeze = c.freezes;

        // The same engine with the other flag sounds different, so the flag is heard.
        auto opposite = rig.reference;
        // The copy is made before the blocks run, so both engines start from the same state and
        // the flag is the only thing that differs.
        auto oppositeRecord = record;
        oppositeRecord.freeze = ! c.freezes;
        auto flagHeard = false;

        for (int b = 0; b < 20; ++b)
        {
            const auto input = rig.nextInput();
            ASSERT_TRUE (rig.processBoth (record, input)) << "block " << b;

            auto other = input;
            opposite.process (oppositeRecord, other);
            flagHeard |= ! sameSamples (rig.output, other);
        }

        EXPECT_TRUE (flagHeard);
    }
}

// Blocks shorter and longer than the one announced, and longer than the pieces the
// mono layout is processed in.
TEST (Processor, MonoIsTheStereoLeftChannelWithASilentRight)
{
    // The lengths sit around multiples of 512: 511 and 513 fall on either side of it, and 1537 is
    // three times 512 plus one.
    for (const int length : { blockSize, 1, 511, 513, 1537 })
    {
        SCOPED_TRACE (length);
        QuillbrambleProcessor mono, stereo;
        // The layout has to be chosen before the prepare below, which sets the processor up for
        // the channels it then has.
        ASSERT_TRUE (mono.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));

        juce::MidiBuffer midi;
        juce::Random random { 3 };

        for (auto* p : { &mono, &stereo })
        {
            p->prepareToPlay (rate, blockSize);
            setDistinctValues (*p);
        }

        juce::AudioBuffer<float> stereoBuffer (2, length), monoBuffer (1, length);

        // The count of blocks depends on the length, so each case runs at least 153600 frames:
        // 153600 blocks of one frame, or 100 blocks of 1537.
        for (int b = 0; b * length < 600 * blockSize; ++b)
        {
            harness::fillNoise (stereoBuffer, random);
            // Processing overwrites both buffers, so each round refills them. The right channel is
            // cleared and the left copied before either processor runs.
            stereoBuffer.clear (1, 0, length);
            monoBuffer.copyFrom (0, 0, stereoBuffer, 0, 0, length);

            mono.processBlock (monoBuffer, midi);
            stereo.processBlock (stereoBuffer, midi);

            for (int i = 0; i < length; ++i)
                ASSERT_EQ (monoBuffer.getSample (0, i), stereoBuffer.getSample (0, i)) << "block " << b << " frame " << i;
        }
    }
}

TEST (Processor, BlocksOfAnyLengthRunAsTheEngineFrameByFrame)
{
    // The rig is prepared for blocks of 256, so 257 and 4096 go past what was announced. Each
    // length covers at least 76800 frames.
    for (const int length : { 1, 7, blockSize + 1, 4096 })
    {
        SCOPED_TRACE (length);
        Rig rig;

        for (int b = 0; b * length < 300 * blockSize; ++b)
            ASSERT_TRUE (rig.processBoth (expectedRecord (rig.processor), rig.nextInput (length))) << "block " << b;
    }
}

TEST (Processor, ABlockOfNoSamplesStillAppliesTheParameters)
{
    Rig rig;
    rig.prime();
    setPlain (rig.processor, "read_offset", -0.25f);

    // Without the zero-sample block's update, the read offset smooths one step less.
    auto withoutEmptyBlock = rig.reference;
    auto emptyBlockHeard = false;

    for (int b = 0; b < 10; ++b)
    {
        juce::AudioBuffer<float> empty (2, 0);
        rig.processor.processBlock (empty, rig.midi);
        // The reference takes the record without running a frame, which is what an empty block
        // should amount to.
        rig.reference.engine.updateParameters (expectedRecord (rig.processor));

        const auto input = rig.nextInput();
        ASSERT_TRUE (rig.processBoth (expectedRecord (rig.processor), input)) << "block " << b;

        auto other = input;
        withoutEmptyBlock.process (expectedRecord (rig.processor), other);
        emptyBlockHeard |= ! sameSamples (rig.output, other);
    }

    EXPECT_TRUE (emptyBlockHeard);
}

TEST (Processor, LeavesTheFloatingPointModeAsItFoundIt)
{
    Rig rig;

    for (const auto flushDenormals : { false, true })
    {
        // Both starting modes are needed: a processor that left flushing on would pass with it
        // already on, and one that always turned it off at the end would pass with it off.
        juce::FloatVectorOperations::disableDenormalisedNumberSupport (flushDenormals);
        const auto before = floatingPointMode();

        auto buffer = rig.nextInput();
        rig.processor.processBlock (buffer, rig.midi);

        EXPECT_EQ (floatingPointMode(), before) << "flushing " << flushDenormals;
    }

    // The mode belongs to the thread, so it is put back for the tests that run after this one.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);
}

TEST (Processor, FlushesSubnormalsWhileItProcesses)
{
    Rig rig;
    // With the mix fully dry the input itself reaches the output, so without flushing the
    // subnormal samples would come out as something other than zero.
    setPlain (rig.processor, "dry_wet", 0.0f);
    // Flushing is turned off first, so only the processor's own switch during the block can turn
    // these samples into zeros.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);

    const auto subnormal = std::numeric_limits<float>::denorm_min() * 1000.0f;
    ASSERT_EQ (std::fpclassify (subnormal), FP_SUBNORMAL);

    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), subnormal, blockSize);

    rig.processor.processBlock (buffer, rig.midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (c, i), 0.0f) << "channel " << c << " frame " << i;
}

TEST (Processor, PreparesOnlyForRatesTheRingCanBeBuiltFor)
{
    struct Case
    {
        double sampleRate;
        bool accepted;
    };
    // The lower bound lies between 1.9 and 2. At the other end, 268435456 is 2^28, and eight times
    // that is the 2^31 noted beside it.
    const Case cases[] {
        { 44100.0, true },
        { 2.0, true },
        { std::numeric_limits<double>::quiet_NaN(), false },
        { std::numeric_limits<double>::infinity(), false },
        { -std::numeric_limits<double>::infinity(), false },
        { 0.0, false },
        { 1.9, false },
        { -1.0, false },
        { -48000.0, false },
        { 268435456.0, false }, // eight seconds of it: 2^31 slots
        { 1.0e12, false },
        { 1.0e300, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        Rig rig;
        rig.prime();

        rig.processor.prepareToPlay (c.sampleRate, blockSize);
        // The reference is prepared again for accepted rates only. After a refused one the samples
        // must still match, so the processor has to play on with the ring and rate it had.
        if (c.accepted)
            rig.reference.prepare (static_cast<int> (c.sampleRate));

        for (int b = 0; b < 20; ++b)
            ASSERT_TRUE (rig.processBoth()) << "block " << b;
    }
}

// However a value that is not finite reaches a parameter, from the host or written
// straight into the value a block reads, the engine only ever runs with finite
// records: a value that is not finite is the last one a block ran with.
TEST (Processor, ValuesThatAreNotFiniteNeverReachTheEngine)
{
    const float notFinite[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };
    Rig rig;
    rig.prime();

    for (auto* parameter : rig.processor.getParameters())
        for (const auto value : notFinite)
        {
            SCOPED_TRACE (parameter->getName (32) + " given " + juce::String (value));
            parameter->setValue (value);
            parameter->setValueNotifyingHost (value);
            const auto record = expectedRecord (rig.processor);
            // One check covers all seven fields: a term that is infinite or not a number makes the
            // whole sum so, and the ordinary values are far too small to overflow.
            ASSERT_TRUE (std::isfinite (record.dryWet + record.bufferSize + record.readSpeed + record.feedback
                                        + record.headCount + record.headRatio + record.readOffset));
            ASSERT_TRUE (rig.processBoth (record, rig.nextInput()));
            // An infinite value has moved the parameter to an end of its range, so the usual
            // values are set again before the next one is tried.
            setDistinctValues (rig.processor);
        }

    for (const auto& definition : parameters::table)
    {
        const auto* id = definition.id;
        SCOPED_TRACE (id);
        // The record is taken before the bad value goes in. Each block that follows must still run
        // with it, although the stored value is no longer finite.
        const auto record = expectedRecord (rig.processor);
        auto& value = *rig.processor.valueTreeState.getRawParameterValue (id);
        const auto inUse = value.load();

        for (const auto bad : notFinite)
        {
            value = bad;
            ASSERT_TRUE (rig.processBoth (record, rig.nextInput()));
        }

        // The stored value was overwritten behind the parameter's back, so it is put back by hand
        // before the next parameter is tried.
        value = inUse;
    }
}
