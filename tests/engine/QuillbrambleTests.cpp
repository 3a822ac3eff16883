#include "engine/BuildInstructionSets.h"
#include "engine/Quillbramble.h"
#include "tests/engine/QuillbrambleProbe.h"
#include "tests/engine/ReferenceEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <thread>
#include <vector>

using ostra::ExchangeBuffer;
using ostra::HeadBank;
using ostra::InstructionSet;
using ostra::Quillbramble;
using ostra::QuillbrambleProbe;
using ostra::RingBuffer;
using Parameters = Quillbramble::Parameters;

namespace
{
Parameters defaults()
{
    // clang-format off
    return { .freeze = false, .dryWet = 0.5f, .bufferSize = 0.1f, .readSpeed = 0.0f, .feedback = 0.0f,
             .headCount = 1.0f, .headRatio = 1.0f, .readOffset = 0.0f };
    // clang-format on
}

// The engine's two ways in: one frame per call, or a block of frames per call.
enum class Path
{
    frames,
    block
};

struct Engine
{
    explicit Engine (Parameters p = defaults(), int rate = 44100, InstructionSet set = ostra::bestInstructionSet())
        : engine (p, exchange)
    {
        if (! engine.useInstructionSet (set))
            ADD_FAILURE() << "the engine refused an instruction set it listed";
        engine.prepare (rate);
        engine.updateParameters (p);
    }

    // Returns the last frame's output.
    std::array<float, 2> run (int frames, std::array<float, 2> input = { 0.0f, 0.0f }, Path path = Path::frames)
    {
        if (path == Path::block)
        {
            std::vector<float> left (static_cast<size_t> (frames), input[0]), right (static_cast<size_t> (frames), input[1]);
            engine.process (left.data(), right.data(), left.data(), right.data(), frames);
            return frames > 0 ? std::array<float, 2> { left.back(), right.back() } : std::array<float, 2> {};
        }

        std::array<float, 2> out {};
        for (int i = 0; i < frames; ++i)
            out = engine.processStereo (input);
        return out;
    }

    std::shared_ptr<ExchangeBuffer> exchange = std::make_shared<ExchangeBuffer>();
    Quillbramble engine;
};

uint32_t bits (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

const char* nameOf (InstructionSet set)
{
    return set == InstructionSet::scalar ? "scalar" : set == InstructionSet::sse2 ? "sse2"
                                                  : set == InstructionSet::avx2   ? "avx2"
                                                                                  : "neon";
}

} // namespace

namespace ostra
{
void PrintTo (InstructionSet set, std::ostream* os)
{
    *os << nameOf (set);
}
} // namespace ostra

namespace
{
// The tests that hold the engine to the plain model, once for each instruction set
// this build and this machine can run.
class EngineOn : public testing::TestWithParam<InstructionSet>
{
};

INSTANTIATE_TEST_SUITE_P (, EngineOn, testing::ValuesIn (ostra::availableInstructionSets()),
                          [] (const testing::TestParamInfo<InstructionSet>& info) { return nameOf (info.param); });

bool sameBits (const ExchangeBuffer::Values& a, const ExchangeBuffer::Values& b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// Holds the exchange buffers' mutexes on a thread of its own, as a painting editor
// would, from construction until destruction.
class LockHolder
{
public:
    explicit LockHolder (std::vector<std::mutex*> toHold)
        : mutexes (std::move (toHold)),
          thread ([this] { hold(); })
    {
        std::unique_lock<std::mutex> lock (signal);
        changed.wait (lock, [this] { return held; });
    }

    ~LockHolder()
    {
        {
            const std::lock_guard<std::mutex> lock (signal);
            release = true;
        }
        changed.notify_all();
        thread.join();
    }

private:
    void hold()
    {
        for (auto* m : mutexes)
            m->lock();
        {
            std::unique_lock<std::mutex> lock (signal);
            held = true;
            changed.notify_all();
            changed.wait (lock, [this] { return release; });
        }
        for (auto* m : mutexes)
            m->unlock();
    }

    std::vector<std::mutex*> mutexes;
    std::mutex signal;
    std::condition_variable changed;
    bool held = false, release = false;
    std::thread thread; // last: everything it uses exists before it starts
};

// How many publications fall among `count` frames from frame `first` on, counting
// from 0: one on every multiple of 1000 but 0.
long publicationsIn (long first, long count)
{
    return (first + count - 1) / 1000 - (first - 1) / 1000;
}
} // namespace

TEST (Engine, StartsAt44100WithItsFiltersTuned)
{
    Engine e;
    const auto& ring = QuillbrambleProbe::ring (e.engine);
    EXPECT_EQ (ring.getCapacity(), 352799);
    EXPECT_EQ (ring.getWriteIndex(), 88200);
    EXPECT_FLOAT_EQ (QuillbrambleProbe::filters (e.engine).coefficient.left(), 0.0028414205f);
    EXPECT_FLOAT_EQ (QuillbrambleProbe::filters (e.engine).coefficient.right(), 0.0070734033f);

    EXPECT_TRUE (e.engine.prepare (48000));
    EXPECT_EQ (ring.getCapacity(), 383999);
    EXPECT_EQ (ring.getWriteIndex(), 96000);
    EXPECT_FLOAT_EQ (QuillbrambleProbe::filters (e.engine).coefficient.left(), 0.0026111580f);
    EXPECT_FLOAT_EQ (QuillbrambleProbe::filters (e.engine).coefficient.right(), 0.0065024267f);
}

TEST (Engine, TargetDistanceFollowsBufferSizeWithinItsClamps)
{
    struct Case
    {
        int rate;
        float bufferSize;
        int distance;
    };
    for (const auto c : { Case { 44100, 1.0f, 44100 }, Case { 44100, 0.3f, 13230 }, Case { 44100, 0.0001f, 10 },
                          Case { 44100, 3.9f, 171990 }, Case { 48000, 1.0f, 48000 }, Case { 2, 3.9f, 10 } })
    {
        auto p = defaults();
        p.bufferSize = c.bufferSize;
        Engine e (p, c.rate);
        EXPECT_EQ (QuillbrambleProbe::targetDistance (e.engine), c.distance) << c.rate << " Hz, " << c.bufferSize << " s";
    }
}

TEST (Engine, ReadPointerGlidesIntoTheBandAndStaysWhereItEntered)
{
    auto p = defaults();
    p.bufferSize = 0.1f; // 4410 samples, far below the start distance of 88 200
    Engine e (p);

    auto runBlocks = [&] (int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            e.engine.updateParameters (p);
            e.run (64);
        }
    };

    runBlocks (2000); // 128 000 frames: the glide at speed 2 needs about 84 000
    const auto settledShort = QuillbrambleProbe::distance (e.engine);
    EXPECT_GT (settledShort, 4410.0f + 195.0f);
    EXPECT_LT (settledShort, 4410.0f + 200.0f);
    EXPECT_EQ (QuillbrambleProbe::pointerSpeed (e.engine), 1.0f);
    runBlocks (100);
    EXPECT_EQ (QuillbrambleProbe::distance (e.engine), settledShort);

    p.bufferSize = 0.2f; // 8820: too short now, so the pointer slows to 0.25
    runBlocks (1);
    EXPECT_LT (QuillbrambleProbe::pointerSpeed (e.engine), 1.0f);
    runBlocks (500);
    const auto settledLong = QuillbrambleProbe::distance (e.engine);
    EXPECT_LT (settledLong, 8820.0f - 195.0f);
    EXPECT_GT (settledLong, 8820.0f - 200.0f);
    EXPECT_EQ (QuillbrambleProbe::pointerSpeed (e.engine), 1.0f);
}

TEST (Engine, SpeedSnapsToOneOnlyOnceTheBandWasLeft)
{
    // The start distance 88 200 equals a buffer of 2 s, so the band is never left.
    auto p = defaults();
    p.bufferSize = 2.0f;
    Engine fresh (p);
    p.bufferSize = 2.001f; // a little longer: each block starts seeking toward speed 0.25

    for (int i = 0; i < 100; ++i)
    {
        fresh.engine.updateParameters (p);
        fresh.run (1);
    }

    EXPECT_LT (QuillbrambleProbe::pointerSpeed (fresh.engine), 1.0f);
    EXPECT_GT (QuillbrambleProbe::pointerSpeed (fresh.engine), 0.25f);
}

TEST (Engine, HeadWeightFallsWithSpeedAndTurnsNegative)
{
    struct Case
    {
        float speed, weight;
    };
    for (const auto c : { Case { 0.0f, 2.0f }, Case { 1.0f, 0.99502f }, Case { -1.0f, 0.99502f }, Case { 4.0f, 0.30560f },
                          Case { 8.0f, -0.04035f } })
    {
        EXPECT_NEAR (HeadBank::weightFor (c.speed), c.weight, 0.00001f) << "speed " << c.speed;
    }

    EXPECT_GT (HeadBank::weightFor (7.37f), 0.0f);
    EXPECT_LT (HeadBank::weightFor (-7.39f), 0.0f);
}

TEST (Engine, HeadsLoopThroughTheSpanMovingTwicePerFrame)
{
    auto p = defaults();
    p.bufferSize = 0.1f; // 100 samples at 1000 Hz
    p.freeze = true; // the span is then exactly the buffer-size distance
    p.feedback = 1.0f;

    p.readSpeed = 1.0f;
    Engine forward (p, 1000);
    forward.run (50);
    EXPECT_EQ (QuillbrambleProbe::heads (forward.engine).position (0), 100.0f);
    forward.run (1);
    EXPECT_EQ (QuillbrambleProbe::heads (forward.engine).position (0), 1.0f); // 0 after the left pass

    p.readSpeed = -1.0f;
    Engine backward (p, 1000);
    backward.run (1);
    EXPECT_EQ (QuillbrambleProbe::heads (backward.engine).position (0), 99.0f); // 100 after the left pass
}

TEST (Engine, HeadCountDecidesWhichHeadsMoveAndHowTheyAreAveraged)
{
    auto p = defaults();
    p.readSpeed = 1.0f;
    p.headRatio = 2.0f;
    p.headCount = 2.0f;
    Engine e (p);
    e.run (10);
    EXPECT_EQ (QuillbrambleProbe::activeHeads (e.engine), 2);
    EXPECT_EQ (QuillbrambleProbe::heads (e.engine).position (1), 40.0f);
    EXPECT_EQ (QuillbrambleProbe::heads (e.engine).position (2), 0.0f);

    p.headCount = 1.0f; // head 1 keeps its place while inactive
    e.engine.updateParameters (p);
    e.run (10);
    EXPECT_EQ (QuillbrambleProbe::heads (e.engine).position (1), 40.0f);
}

TEST (Engine, DryWetFollowsTheEqualPowerLaw)
{
    // With the ring still silent under the heads, the output is the dry part alone.
    struct Case
    {
        float dryWet, dryGain;
    };
    for (const auto c : { Case { 0.0f, 1.0f }, Case { 0.25f, 0.86603f }, Case { 0.5f, 0.70711f }, Case { 1.0f, 0.0f } })
    {
        auto p = defaults();
        p.dryWet = c.dryWet;
        Engine e (p);
        const auto out = e.run (1, { 0.5f, -0.5f });
        EXPECT_NEAR (out[0], 0.5f * c.dryGain, 1e-5f) << "dry/wet " << c.dryWet;
        EXPECT_NEAR (out[1], -0.5f * c.dryGain, 1e-5f) << "dry/wet " << c.dryWet;
    }
}

TEST (Engine, OutputAndRingAreClipped)
{
    auto p = defaults();
    p.dryWet = 0.0f;
    Engine e (p);
    const auto& ring = QuillbrambleProbe::ring (e.engine);

    EXPECT_EQ (e.run (1, { 1.5f, -1.5f }), (std::array<float, 2> { 1.0f, -1.0f }));
    EXPECT_EQ (QuillbrambleProbe::slot (ring, RingBuffer::left, ring.getWriteIndex()), 1.0f);
    EXPECT_EQ (QuillbrambleProbe::slot (ring, RingBuffer::right, ring.getWriteIndex()), -1.0f);

    EXPECT_EQ (e.run (1, { 0.25f, -0.25f }), (std::array<float, 2> { 0.25f, -0.25f }));
}

TEST (Engine, FeedbackHighPassRemovesAConstantFasterOnTheRight)
{
    auto p = defaults();
    p.dryWet = 0.0f;
    Engine e (p);
    const auto& ring = QuillbrambleProbe::ring (e.engine);
    auto written = [&] (RingBuffer::Channel c) { return QuillbrambleProbe::slot (ring, c, ring.getWriteIndex()); };

    e.run (1, { 0.5f, 0.5f });
    EXPECT_NEAR (written (RingBuffer::left), 0.5f * (1.0f - 0.0028414205f), 1e-6f);
    EXPECT_NEAR (written (RingBuffer::right), 0.5f * (1.0f - 0.0070734033f), 1e-6f);

    e.run (999, { 0.5f, 0.5f });
    const auto left = written (RingBuffer::left), right = written (RingBuffer::right);
    EXPECT_GT (right, 0.0f);
    EXPECT_LT (right, left * 0.1f);
    e.run (9000, { 0.5f, 0.5f });
    EXPECT_LT (written (RingBuffer::left), 1e-5f); // single precision stalls a few ulps short of zero
}

TEST (Engine, FreezeHoldsTheRingAndKeepsTheWriteIndexAhead)
{
    auto p = defaults();
    p.readSpeed = 0.3f;
    p.headCount = 4.0f;
    Engine e (p, 1000);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int i = 0; i < 5000; ++i)
        e.engine.processStereo ({ noise (random), noise (random) });

    const auto& ring = QuillbrambleProbe::ring (e.engine);
    auto contents = [&] {
        std::vector<float> all;
        for (int i = 0; i <= ring.getCapacity(); ++i)
            all.insert (all.end(), { QuillbrambleProbe::slot (ring, RingBuffer::left, i), QuillbrambleProbe::slot (ring, RingBuffer::right, i) });
        return all;
    };

    p.freeze = true;
    p.feedback = 1.0f;
    e.engine.updateParameters (p);
    const auto frozen = contents();
    const auto pointer = QuillbrambleProbe::readPointer (e.engine);
    const auto anchored = (static_cast<int> (pointer) + 100) % ring.getCapacity();
    EXPECT_EQ (ring.getWriteIndex(), anchored);
    EXPECT_EQ (QuillbrambleProbe::windowLength (e.engine), 100.0f);

    std::array<float, 2> out {};
    for (int block = 0; block < 50; ++block)
    {
        e.engine.updateParameters (p);
        for (int i = 0; i < 64; ++i)
            out = e.engine.processStereo ({ noise (random), noise (random) });
    }
    EXPECT_EQ (contents(), frozen);
    EXPECT_EQ (QuillbrambleProbe::readPointer (e.engine), pointer);
    EXPECT_EQ (ring.getWriteIndex(), anchored);
    EXPECT_NE (out[0], 0.0f); // the frozen span keeps playing

    p.freeze = false;
    p.feedback = 0.5f;
    e.engine.updateParameters (p);
    e.run (1, { 0.5f, 0.5f });
    EXPECT_EQ (ring.getWriteIndex(), (anchored + 1) % ring.getCapacity());
    EXPECT_EQ (QuillbrambleProbe::pointerSpeed (e.engine), 1.0f); // the distance is inside the band at once
}

TEST (Engine, ReadOffsetIsSmoothedOncePerBlock)
{
    Engine e;
    auto p = defaults();
    p.readOffset = 0.5f;
    e.engine.updateParameters (p);
    EXPECT_FLOAT_EQ (QuillbrambleProbe::smoothedOffset (e.engine), 0.025f);
    e.engine.updateParameters (p);
    EXPECT_FLOAT_EQ (QuillbrambleProbe::smoothedOffset (e.engine), 0.04875f);
}

TEST (Engine, PublishesOnFrame1001AndEvery1000After)
{
    auto p = defaults();
    p.bufferSize = 1.0f;
    p.readSpeed = 0.25f;
    Engine e (p);
    const auto& values = e.exchange->values;

    e.run (1000);
    EXPECT_EQ (values.headCount, 0.0f);
    e.run (1);
    EXPECT_EQ (values.headCount, 1.0f);
    EXPECT_EQ (values.readSpeed, 0.25f);
    EXPECT_FLOAT_EQ (values.loopFraction, 44100.0f / 352799.0f);
    EXPECT_FLOAT_EQ (values.endPosition, (88200.0f + 1000.0f) / 352799.0f);

    p.headCount = 3.0f;
    e.engine.updateParameters (p);
    e.run (999);
    EXPECT_EQ (values.headCount, 1.0f);
    e.run (1);
    EXPECT_EQ (values.headCount, 3.0f);
}

TEST (Engine, AHeldMutexSkipsOnePublication)
{
    for (const auto path : { Path::frames, Path::block })
    {
        SCOPED_TRACE (path == Path::frames ? "processStereo" : "process");
        Engine e;
        e.run (1000, {}, path);

        {
            const LockHolder editor ({ &e.exchange->mutex });
            e.run (1, {}, path); // frame 1001 finds the lock taken
        }

        e.run (999, {}, path);
        EXPECT_EQ (e.exchange->values.headCount, 0.0f);
        e.run (1, {}, path);
        EXPECT_EQ (e.exchange->values.headCount, 1.0f);
    }
}

TEST (Engine, ABlockPublishesOnTheFramesTheFramePathWould)
{
    // Blocks that start, end and run across publications, several in one block.
    for (const int length : { 1, 999, 1000, 1001, 2500, 4096 })
    {
        SCOPED_TRACE (length);
        auto p = defaults();
        p.readSpeed = 0.25f;
        Engine byFrame (p), byBlock (p);

        for (int block = 0; block * length < 6000; ++block)
        {
            p.headCount = static_cast<float> (1 + block % 4); // each record says which block published it
            byFrame.engine.updateParameters (p);
            byBlock.engine.updateParameters (p);
            byFrame.run (length, { 0.25f, -0.5f });
            byBlock.run (length, { 0.25f, -0.5f }, Path::block);
            ASSERT_TRUE (sameBits (byBlock.exchange->values, byFrame.exchange->values)) << "block " << block;
        }
        EXPECT_NE (byBlock.exchange->values.headCount, 0.0f);
    }
}

TEST (Engine, NonFiniteInputIsTreatedAsSilence)
{
    auto p = defaults();
    p.feedback = 0.8f;
    p.readSpeed = 0.5f;
    Engine hostile (p), silent (p);
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    for (int i = 0; i < 3000; ++i)
    {
        const auto in = i % 3 == 0 ? std::array<float, 2> { nan, inf } : std::array<float, 2> { -inf, nan };
        ASSERT_EQ (hostile.engine.processStereo (in), silent.engine.processStereo ({ 0.0f, 0.0f })) << "frame " << i;
    }

    // ... and the instance keeps following the signal afterwards.
    EXPECT_EQ (hostile.run (1, { 0.5f, 0.5f }), silent.run (1, { 0.5f, 0.5f }));
    EXPECT_NE (hostile.run (1, { 0.5f, 0.5f })[0], 0.0f);
}

// Every build lists the scalar code first; the vector build then SSE2 on x86-64 (every
// such machine has it, and AVX2 after it where the machine has that too) and NEON on
// 64-bit Arm. An engine starts on the last listed and takes no other.
TEST (Engine, RunsTheBestListedInstructionSetAndRefusesTheOthers)
{
    const auto& available = ostra::availableInstructionSets();
    ASSERT_FALSE (available.empty());
    EXPECT_EQ (available.front(), InstructionSet::scalar);
    const std::vector<InstructionSet> vector (available.begin() + 1, available.end());
    const auto first = vector.empty() ? InstructionSet::scalar : vector.front();
    EXPECT_EQ (first, QUILLBRAMBLE_WITH_SSE2   ? InstructionSet::sse2
                      : QUILLBRAMBLE_WITH_NEON ? InstructionSet::neon
                                               : InstructionSet::scalar);
    EXPECT_LE (vector.size(), QUILLBRAMBLE_WITH_AVX2 ? 2u : 1u);

    for (const auto set : { InstructionSet::scalar, InstructionSet::sse2, InstructionSet::avx2, InstructionSet::neon })
    {
        Quillbramble engine (defaults(), std::make_shared<ExchangeBuffer>());
        EXPECT_EQ (engine.getInstructionSet(), available.back());
        const auto listed = std::find (available.begin(), available.end(), set) != available.end();
        EXPECT_EQ (engine.useInstructionSet (set), listed) << nameOf (set);
        EXPECT_EQ (engine.getInstructionSet(), listed ? set : available.back()) << nameOf (set);
    }
}

// A record the processor never gives, as a caller of the engine alone might: a value
// that is not a number or lies past an int's range is clamped before it is converted
// (UBSan holds the conversions), and a frozen record finds the ring's slots to anchor
// the write index in.
TEST (Engine, ClampsARecordsCountAndDistanceBeforeConvertingThem)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float headCount, bufferSize;
        int heads, distance;
    };
    // clang-format off
    for (const auto c : { Case { nan, nan, 1, 10 },          Case { inf, inf, 4, 352798 },
                          Case { -inf, -inf, 1, 10 },        Case { 3.0e9f, 1.0e30f, 4, 352798 },
                          Case { -3.0e9f, -1.0f, 1, 10 },    Case { 0.5f, 0.0001f, 1, 10 },
                          Case { 3.9f, 1.0f, 3, 44100 } })
    // clang-format on
    {
        SCOPED_TRACE (testing::Message() << c.headCount << " heads, " << c.bufferSize << " s");
        auto p = defaults();
        p.freeze = true;
        p.headCount = c.headCount;
        p.bufferSize = c.bufferSize;
        Engine e (p);
        EXPECT_EQ (QuillbrambleProbe::activeHeads (e.engine), c.heads);
        EXPECT_EQ (QuillbrambleProbe::targetDistance (e.engine), c.distance);
        const auto out = e.run (10, { 0.25f, -0.25f }, Path::block);
        EXPECT_TRUE (std::isfinite (out[0]) && std::isfinite (out[1]));
    }
}

TEST (Engine, RingSlotsAreEightSecondsOfARateOrNone)
{
    // 134217720 is 2^27 - 8, exact in single precision; at 2^27 Hz a slot plus a
    // distance would reach 2^31.
    struct Case
    {
        int rate, slots;
    };
    for (const auto c : { Case { 44100, 352800 }, Case { 48000, 384000 }, Case { 2, 16 },
                          Case { 134217720, 1073741760 }, Case { 134217728, 0 }, Case { 268435424, 0 }, Case { 1, 0 }, Case { 0, 0 },
                          Case { -48000, 0 }, Case { std::numeric_limits<int>::max(), 0 } })
        EXPECT_EQ (Quillbramble::ringSlotsFor (c.rate), c.slots) << c.rate << " Hz";
}

TEST (Engine, PrepareIgnoresARateItCannotBuildARingFor)
{
    auto p = defaults();
    p.readSpeed = 0.7f;
    p.feedback = 0.5f;
    for (const int rate : { 1, 0, -1, -44100, 300000000, std::numeric_limits<int>::max() })
    {
        Engine target (p), twin (p);
        target.run (500, { 0.3f, -0.2f });
        twin.run (500, { 0.3f, -0.2f });

        EXPECT_FALSE (target.engine.prepare (rate)) << rate << " Hz";
        EXPECT_EQ (QuillbrambleProbe::ring (target.engine).getCapacity(), 352799) << rate << " Hz";
        for (int i = 0; i < 2000; ++i)
        {
            const std::array<float, 2> in { 0.01f * static_cast<float> (i % 50), -0.2f };
            ASSERT_EQ (target.engine.processStereo (in), twin.engine.processStereo (in)) << rate << " Hz, frame " << i;
        }
    }
}

// The plain model, prepared for `rate` and given `p`, as an Engine starts.
static ReferenceEngine modelAt (const Parameters& p, int rate)
{
    ReferenceEngine model (p);
    model.prepare (rate);
    model.update (p);
    return model;
}

// 512 frames of noise through the engine, along `path`, and through the plain model:
// the outputs must agree bit for bit.
static void noiseBlockInStep (Engine& e, ReferenceEngine& model, std::mt19937& random, Path path, int block)
{
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::array<float, 512> left, right, expectedLeft, expectedRight;
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = noise (random);
        right[i] = noise (random);
        const auto out = model.process ({ left[i], right[i] });
        expectedLeft[i] = out[0];
        expectedRight[i] = out[1];
    }

    if (path == Path::block)
    {
        e.engine.process (left.data(), right.data(), left.data(), right.data(), 512);
    }
    else
    {
        for (size_t i = 0; i < left.size(); ++i)
        {
            const auto out = e.engine.processStereo ({ left[i], right[i] });
            left[i] = out[0];
            right[i] = out[1];
        }
    }

    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ (bits (left[i]), bits (expectedLeft[i])) << "block " << block << ", frame " << i;
        ASSERT_EQ (bits (right[i]), bits (expectedRight[i])) << "block " << block << ", frame " << i;
    }
}

// A ring shrunk under the read pointer leaves the next frame a distance, and so a
// span for the heads, below zero.
TEST_P (EngineOn, APrepareThatShrinksTheRingUnderTheReadPointerMatchesThePlainModel)
{
    for (const auto path : { Path::frames, Path::block })
        for (const int heads : { 1, 2, 3, 4 })
        {
            SCOPED_TRACE (std::string (path == Path::frames ? "processStereo, " : "process, ") + std::to_string (heads) + " heads");
            auto p = defaults();
            p.bufferSize = 0.02f;
            p.readSpeed = -0.7f;
            p.headRatio = -1.6f;
            p.headCount = static_cast<float> (heads);
            p.feedback = 0.5f;
            Engine e (p, 48000, GetParam());
            auto model = modelAt (p, 48000);
            std::mt19937 random (5);

            for (int block = 0; block < 800; ++block)
            {
                if (block == 400)
                {
                    ASSERT_GT (QuillbrambleProbe::readPointer (e.engine), 8.0f * 8000.0f);
                    e.engine.prepare (8000);
                    model.prepare (8000);
                }
                e.engine.updateParameters (p);
                model.update (p);
                ASSERT_NO_FATAL_FAILURE (noiseBlockInStep (e, model, random, path, block));
                ASSERT_TRUE (sameBits (e.exchange->values, model.published)) << "block " << block;
            }
        }
}

// Runs the engine and the plain model in step, a frame at a time with a parameter
// record every 512 frames, until the engine's read pointer reaches `readPointer`.
static void runInStepUntil (Engine& e, ReferenceEngine& model, const Parameters& p, float readPointer)
{
    for (int frame = 0; QuillbrambleProbe::readPointer (e.engine) < readPointer; ++frame)
    {
        if (frame % 512 == 0)
        {
            e.engine.updateParameters (p);
            model.update (p);
        }
        ASSERT_EQ (e.engine.processStereo ({ 0.1f, -0.1f }), model.process ({ 0.1f, -0.1f }));
    }
}

// On the frame after such a prepare a head that steps below 0 stands at the negative
// span, behind the read pointer: with the heads offset back just past it, its read
// lies before the ring's start, inside the ring only once wrapped.
TEST_P (EngineOn, AHeadLeftBehindTheReadPointerByANegativeSpanReadsWrapped)
{
    for (const auto path : { Path::frames, Path::block })
        for (const int heads : { 1, 4 })
        {
            SCOPED_TRACE (std::string (path == Path::frames ? "processStereo, " : "process, ") + std::to_string (heads) + " heads");
            auto p = defaults();
            p.bufferSize = 1.16f;
            p.readSpeed = -1.0e6f; // head 0 (and 2) below 0 at every step, so at the span's end
            p.headRatio = -1.0f;
            p.headCount = static_cast<float> (heads);
            p.readOffset = -0.2506f;
            Engine e (p, 48000, GetParam());
            auto model = modelAt (p, 48000);

            // The read pointer to 80 080..80 120, where the 8 kHz ring's distance comes
            // out at -121..-81.
            ASSERT_NO_FATAL_FAILURE (runInStepUntil (e, model, p, 80080.0f));
            ASSERT_LT (QuillbrambleProbe::readPointer (e.engine), 80120.0f);

            e.engine.prepare (8000);
            model.prepare (8000);
            for (int block = 0; block < 1000; ++block) // the offset smoothed to -0.2506 of the new ring
            {
                e.engine.updateParameters (p);
                model.update (p);
            }

            const auto out = e.run (1, { 0.25f, -0.5f }, path);
            const auto expected = model.process ({ 0.25f, -0.5f });
            EXPECT_EQ (bits (out[0]), bits (expected[0]));
            EXPECT_EQ (bits (out[1]), bits (expected[1]));
        }
}

// A distance between -1 and 0 after such a prepare gives a span of +0, the whole
// samples of the window: a head that steps below it stands at +0, never at -0.
TEST_P (EngineOn, AWindowJustBelowZeroLeavesAHeadThatStepsBelowItAtPlusZero)
{
    for (const auto path : { Path::frames, Path::block })
        for (const int heads : { 1, 4 })
        {
            SCOPED_TRACE (std::string (path == Path::frames ? "processStereo, " : "process, ") + std::to_string (heads) + " heads");
            auto p = defaults();
            p.bufferSize = 2.0052f; // 250 slots past the starting distance: a short slow seek leaves the settled pointer between whole slots
            p.readSpeed = -0.5f; // every step falls below the span
            p.headRatio = 1.0f;
            p.headCount = static_cast<float> (heads);
            Engine e (p, 48000, GetParam());
            auto model = modelAt (p, 48000);

            // The 8 kHz ring (63 999 slots, the write index at 16 000) leaves a distance of
            // 79 999 less the read pointer.
            ASSERT_NO_FATAL_FAILURE (runInStepUntil (e, model, p, 79999.0f));
            ASSERT_LT (QuillbrambleProbe::readPointer (e.engine), 80000.0f);

            e.engine.prepare (8000);
            model.prepare (8000);
            const auto out = e.run (1, { 0.25f, -0.5f }, path);
            const auto expected = model.process ({ 0.25f, -0.5f });
            ASSERT_GT (QuillbrambleProbe::windowLength (e.engine), -1.0f);
            ASSERT_LT (QuillbrambleProbe::windowLength (e.engine), 0.0f);
            EXPECT_EQ (bits (out[0]), bits (expected[0]));
            EXPECT_EQ (bits (out[1]), bits (expected[1]));
            for (int k = 0; k < heads; ++k)
                EXPECT_EQ (bits (QuillbrambleProbe::heads (e.engine).position (static_cast<size_t> (k))), bits (model.headPosition (k))) << "head " << k;
        }
}

// A settled pointer for more than a whole turn of the ring, then frozen, with the heads'
// reads offset across its end, or the window spanning it: the stretches whose reads pass
// the end, those that take whole capacities from the offset, and those where the read
// pointer lies past the write index, against the plain model.
TEST_P (EngineOn, ASettledPointerReadsAcrossTheRingsEndAsThePlainModel)
{
    struct Case
    {
        float offset, bufferSize;
        int heads;
        float ratio;
    };
    // clang-format off
    const Case cases[] {
        { 0.5f,  1.0f, 4, 1.5f }, { -0.25f, 1.0f, 1, 1.0f }, { 0.0f, 3.9f, 2,  1.5f },
        { 0.75f, 3.9f, 3, 1.0f }, { 0.5f,   0.1f, 1, 1.5f }, { -0.75f, 3.9f, 4, -1.2f },
        // Offsets of a fraction of a sample, which no whole capacity is taken from.
        { 1.0e-7f, 3.9f, 4, 1.5f }, { -1.0e-7f, 1.0f, 2, 1.0f }, { -1.0e-7f, 3.9f, 1, 1.0f },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "offset " << c.offset << ", " << c.bufferSize << " s, " << c.heads << " heads");
        auto p = defaults();
        p.readOffset = c.offset;
        p.bufferSize = c.bufferSize;
        p.headCount = static_cast<float> (c.heads);
        p.headRatio = c.ratio;
        p.readSpeed = 0.7f;
        p.feedback = 0.5f;
        Engine e (p, 8000, GetParam());
        auto model = modelAt (p, 8000);
        std::mt19937 random (31);

        // Twelve seconds: the glide, then a settled pointer once round the eight-second
        // ring; then frozen, its reads as they stood.
        for (int block = 0; block < 210; ++block)
        {
            p.freeze = block >= 190;
            p.feedback = p.freeze ? 1.0f : 0.5f;
            e.engine.updateParameters (p);
            model.update (p);
            ASSERT_NO_FATAL_FAILURE (noiseBlockInStep (e, model, random, Path::block, block));
        }
        for (int k = 0; k < c.heads; ++k)
            EXPECT_EQ (bits (QuillbrambleProbe::heads (e.engine).position (static_cast<size_t> (k))), bits (model.headPosition (k))) << "head " << k;
    }
}

// A pointer that has never left the band around its target only glides back toward
// speed 1 after a freeze has slowed it; it does not snap to 1 as a settled one does.
TEST_P (EngineOn, APointerThatNeverLeftTheBandGlidesBackAfterAFreeze)
{
    auto p = defaults();
    p.bufferSize = 2.0f; // the starting distance, so in the band from the first frame
    p.feedback = 0.5f;
    Engine e (p, 48000, GetParam());
    auto model = modelAt (p, 48000);
    std::mt19937 random (9);

    // Frozen once the pointer reads what the first blocks wrote.
    for (int block = 0; block < 250; ++block)
    {
        p.freeze = block >= 200 && block < 210;
        e.engine.updateParameters (p);
        model.update (p);
        ASSERT_NO_FATAL_FAILURE (noiseBlockInStep (e, model, random, Path::block, block));
        if (block == 210)
            ASSERT_LT (QuillbrambleProbe::pointerSpeed (e.engine), 0.99f) << "the freeze has slowed the pointer";
    }
}

// Random automation, block sizes, freezes, rate changes and an editor holding the
// lock, through both paths against the plain model: frame by frame, and in blocks,
// in place or into arrays of their own.
TEST_P (EngineOn, MatchesThePlainModelBitForBit)
{
    std::mt19937 random (2026);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    auto pick = [&] (float lo, float hi, float step) { return lo + step * std::floor ((hi - lo) / step * unit (random) + 0.5f); };

    auto randomParameters = [&] {
        Parameters p {};
        p.feedback = unit (random) < 0.15f ? 1.0f : pick (0.0f, 1.0f, 0.00001f);
        p.freeze = p.feedback >= 1.0f;
        p.dryWet = pick (0.0f, 1.0f, 0.01f);
        p.bufferSize = pick (0.0001f, 3.9f, 0.0001f) * (unit (random) < 0.5f ? 0.01f : 1.0f);
        p.readSpeed = pick (-4.0f, 4.0f, 0.000001f);
        p.headCount = pick (1.0f, 4.0f, 1.0f);
        p.headRatio = pick (-4.0f, 4.0f, 0.0001f);
        p.readOffset = pick (-1.0f, 1.0f, 0.00001f);
        return p;
    };

    // Blocks of 0 and 1 frames, the usual sizes, and now and then one holding several
    // publications.
    auto blockLength = [&] (int block) {
        if (block % 11 == 5 || block % 11 == 6)
            return block % 11 - 5;
        if (block % 53 == 0)
            return 1000 + static_cast<int> (random() % 3000);
        return static_cast<int> (random() % 1024);
    };

    auto p = randomParameters();
    auto frameExchange = std::make_shared<ExchangeBuffer>(), blockExchange = std::make_shared<ExchangeBuffer>();
    Quillbramble byFrame (p, frameExchange), byBlock (p, blockExchange);
    ASSERT_TRUE (byFrame.useInstructionSet (GetParam()));
    ASSERT_TRUE (byBlock.useInstructionSet (GetParam()));
    ReferenceEngine model (p);
    int rate = 44100;
    long frames = 0;
    std::vector<float> left, right, expectedLeft, expectedRight, outLeft, outRight;

    // What the run went through, so that a change of its random numbers cannot
    // quietly leave a case out.
    int ringEndsCrossed = 0, unfreezes = 0, publicationsSkipped = 0;

    for (int block = 0; frames < 3000000; ++block)
    {
        if (block % 400 == 399)
        {
            rate = std::array<int, 5> { 44100, 48000, 22050, 8000, 2000 }[random() % 5];
            byFrame.prepare (rate);
            byBlock.prepare (rate);
            model.prepare (rate);
        }
        const auto wasFrozen = p.freeze;
        if (block % 7 == 0)
            p = randomParameters();
        unfreezes += wasFrozen && ! p.freeze;

        byFrame.updateParameters (p);
        byBlock.updateParameters (p);
        model.update (p);

        const auto length = blockLength (block);
        const auto size = static_cast<size_t> (length);
        left.resize (size);
        right.resize (size);
        expectedLeft.resize (size);
        expectedRight.resize (size);
        for (size_t i = 0; i < size; ++i)
        {
            left[i] = 2.0f * unit (random) - 1.0f;
            right[i] = std::sin (static_cast<float> (frames + static_cast<long> (i)) * 0.01f);
        }

        std::optional<LockHolder> editor;
        model.mutexHeld = block % 17 == 3;
        if (model.mutexHeld)
        {
            editor.emplace (std::vector<std::mutex*> { &frameExchange->mutex, &blockExchange->mutex });
            publicationsSkipped += static_cast<int> (publicationsIn (frames, length));
        }

        for (size_t i = 0; i < size; ++i)
        {
            const auto a = byFrame.processStereo ({ left[i], right[i] });
            const auto b = model.process ({ left[i], right[i] });
            ASSERT_EQ (bits (a[0]), bits (b[0])) << "frame " << frames + static_cast<long> (i);
            ASSERT_EQ (bits (a[1]), bits (b[1])) << "frame " << frames + static_cast<long> (i);
            expectedLeft[i] = b[0];
            expectedRight[i] = b[1];
        }

        const auto writeIndexBefore = QuillbrambleProbe::ring (byBlock).getWriteIndex();
        const auto inPlace = block % 2 == 0;
        outLeft = inPlace ? std::vector<float>() : std::vector<float> (size);
        outRight = inPlace ? std::vector<float>() : std::vector<float> (size);
        auto* const intoLeft = inPlace ? left.data() : outLeft.data();
        auto* const intoRight = inPlace ? right.data() : outRight.data();
        byBlock.process (left.data(), right.data(), intoLeft, intoRight, length);
        ringEndsCrossed += QuillbrambleProbe::ring (byBlock).getWriteIndex() < writeIndexBefore;
        editor.reset();

        for (size_t i = 0; i < size; ++i)
        {
            ASSERT_EQ (bits (intoLeft[i]), bits (expectedLeft[i])) << "block " << block << ", frame " << frames + static_cast<long> (i);
            ASSERT_EQ (bits (intoRight[i]), bits (expectedRight[i])) << "block " << block << ", frame " << frames + static_cast<long> (i);
        }
        frames += length;

        ASSERT_TRUE (sameBits (frameExchange->values, model.published)) << "block " << block;
        ASSERT_TRUE (sameBits (blockExchange->values, model.published)) << "block " << block;
    }

    EXPECT_GT (ringEndsCrossed, 10);
    EXPECT_GT (unfreezes, 10);
    EXPECT_GT (publicationsSkipped, 10);
}

namespace
{
// What an upstream plug-in that blows up sends, for a burst of frames, frame i.
struct HostileInput
{
    const char* name;
    float (*sample) (int i);
};

// clang-format off
constexpr float largest = std::numeric_limits<float>::max();
const HostileInput hostileInputs[] {
    { "one sample of 3e38",   [] (int i) { return i == 0 ? 3.0e38f : 0.0f; } },
    { "+3.4e38",              [] (int) { return 3.4e38f; } },
    { "-3.4e38",              [] (int) { return -3.4e38f; } },
    { "+inf",                 [] (int) { return std::numeric_limits<float>::infinity(); } },
    { "-inf",                 [] (int) { return -std::numeric_limits<float>::infinity(); } },
    { "NaN",                  [] (int) { return std::numeric_limits<float>::quiet_NaN(); } },
    { "denormal",             [] (int i) { return (i % 2 == 0 ? 1.0f : -1.0f) * 1.0e-40f; } },
    { "alternating ±FLT_MAX", [] (int i) { return i % 2 == 0 ? largest : -largest; } },
};
// clang-format on
} // namespace

// Input plus feedback may overflow however large the input is allowed to be. Through
// such a burst the engine keeps giving the plain model's bits and finite output, and
// within the ring's length it sounds again as a twin that heard silence instead (until
// the burst's own slots come round again, a ring later).
TEST_P (EngineOn, AnInputThatOverflowsTheFeedbackLeavesTheFeedbackFilterWorking)
{
    constexpr int rate = 8000, block = 512, burst = 256;
    constexpr int before = rate, after = 7 * rate, settled = 6 * rate;

    for (const auto& hostile : hostileInputs)
        for (const auto feedback : { 0.3f, 1.0f })
            for (const auto dryWet : { 0.0f, 0.5f, 1.0f })
            {
                SCOPED_TRACE (testing::Message() << hostile.name << ", feedback " << feedback << ", dry/wet " << dryWet);
                // clang-format off
                const Parameters p { .freeze = feedback >= 1.0f, .dryWet = dryWet, .bufferSize = 1.0f, .readSpeed = 1.0f, .feedback = feedback,
                      .headCount = 4.0f, .headRatio = 1.5f, .readOffset = 0.0f };
                // clang-format on
                Engine e (p, rate, GetParam()), twin (p, rate, GetParam());
                auto model = modelAt (p, rate);
                std::mt19937 random (7);
                std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
                std::vector<float> left (block), right (block), quietLeft (block), quietRight (block);
                auto worstDifference = 0.0f;

                for (int start = 0; start < before + after; start += block)
                {
                    for (size_t i = 0; i < block; ++i)
                    {
                        const auto frame = start + static_cast<int> (i);
                        const auto inBurst = frame >= before && frame < before + burst;
                        left[i] = noise (random);
                        right[i] = noise (random);
                        quietLeft[i] = inBurst ? 0.0f : left[i];
                        quietRight[i] = inBurst ? 0.0f : right[i];
                        if (inBurst)
                            left[i] = right[i] = hostile.sample (frame - before);
                    }

                    model.update (p);
                    std::vector<std::array<float, 2>> expected;
                    for (size_t i = 0; i < block; ++i)
                        expected.push_back (model.process ({ left[i], right[i] }));

                    const auto processInPlace = [&] (Engine& engine, std::vector<float>& l, std::vector<float>& r) {
                        engine.engine.updateParameters (p);
                        engine.engine.process (l.data(), r.data(), l.data(), r.data(), block);
                    };
                    processInPlace (e, left, right);
                    processInPlace (twin, quietLeft, quietRight);

                    for (size_t i = 0; i < block; ++i)
                    {
                        const auto frame = start + static_cast<int> (i);
                        ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << "frame " << frame;
                        ASSERT_EQ (bits (left[i]), bits (expected[i][0])) << "frame " << frame;
                        ASSERT_EQ (bits (right[i]), bits (expected[i][1])) << "frame " << frame;
                        if (frame >= before + burst + settled)
                            worstDifference = std::max ({ worstDifference, std::abs (left[i] - quietLeft[i]), std::abs (right[i] - quietRight[i]) });
                    }
                }

                EXPECT_LT (worstDifference, 1.0e-3f);
            }
}
