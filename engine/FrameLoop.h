#pragma once

#include "engine/Compiler.h"
#include "engine/FrameRuns.h"
#include "engine/HeadPlay.h"
#include "engine/Quillbramble.h"
#include "engine/StereoLanes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ostra
{
// The engine's frame loops in the operations `Ops` of one instruction set: how a block
// is run, frame by frame or in settled stretches, for each head count and freeze. Each
// instruction set's translation unit instantiates them, built for that set alone.
template <class Ops>
struct FrameLoop
{
private:
    using Stereo = StereoLanes<Ops>;
    using Play = HeadPlay<Ops>;

    // What changes from frame to frame, copied in from the engine for a run of frames,
    // where it can live in registers, and back once at its end: the motion, the ring's
    // write index, the feedback filters' memory and the heads' positions. With it, the
    // bounds the distance is tested against, derived from the target.
    struct Running : Quillbramble::Motion
    {
        std::ptrdiff_t writeIndex;
        Stereo filterMemory;
        typename Ops::Quad headPositions;
        float targetLength, bandLow, bandHigh;
    };

    // The engine's members a frame reads and never writes, by the same names.
    struct Fixed
    {
        HeadBank heads;
        ostra::Stereo dryGain, wetGain, feedback;
    };

    // The fewest settled frames worth the copies a stretch makes; fewer run frame by
    // frame, as a block of one frame does.
    static constexpr std::ptrdiff_t shortestStretch = 8;

    // How often a run of frames that is not settled tests whether it has become so.
    static constexpr std::ptrdiff_t framesBetweenTests = 64;

    // Counted up to zero from the end, so that the step sets the flags the loop tests.
    template <int headCount, bool frozen>
    static void run (Quillbramble& e, const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight, int frames) noexcept
    {
        auto m = copyIn (e);
        const auto end = static_cast<std::ptrdiff_t> (frames);

        if constexpr (frozen)
        {
            // The pointer stands where it stopped, and the window stays as the block set
            // it: what the reads need is known for the whole block.
            wrapReadPointer (e, m);
            const auto reads = readsOver (e.heads, m.readPointer, m.readPointer, m.windowLength);
            m = frozenRuns<headCount>[static_cast<std::size_t> (reads.reads)](e, m, reads.turns, inputLeft, inputRight, outputLeft, outputRight, end);
        }
        else
        {
            for (auto i = -end; i != 0;)
            {
                if (const auto stretch = settledStretch (e, m, -i); stretch.frames >= shortestStretch)
                {
                    m = settledRuns<headCount>[static_cast<std::size_t> (stretch.reads.reads)](e, m, stretch.reads.turns, inputLeft + end + i, inputRight + end + i, outputLeft + end + i, outputRight + end + i, stretch.frames);
                    i += stretch.frames;
                    continue;
                }

                // Frame by frame, as far as the next test for a settled pointer.
                for (const auto next = std::min (i + framesBetweenTests, std::ptrdiff_t { 0 }); i != next; ++i)
                    frame<headCount> (e, m, Stereo::load (inputLeft + end + i, inputRight + end + i)).store (outputLeft + end + i, outputRight + end + i);
            }
        }

        copyOut (e, m);
    }

    // What is known of a stretch's reads once `turns` capacities are taken from the
    // heads' offset for it.
    struct StretchReads
    {
        Reads reads;
        int turns = 0;
    };

    // A stretch of settled frames, and what is known of every head's reads in it.
    struct Stretch
    {
        std::ptrdiff_t frames;
        StretchReads reads;
    };

    // A settled read pointer steps by exactly 1.0f, as the write index does: while neither
    // wraps and both steps are exact, the distance between them, and so the window, comes
    // out the same on every frame, and the pointer stays settled. A float holds every
    // whole number below 2^24, and a step of 1 from a pointer below 2^24 is exact up to
    // the next power of two, where the spacing of floats may grow past the pointer's.
    // Behind the write index the distance is writeIndex - readPointer; past it, where the
    // window spans the ring's end, writeIndex - (readPointer - capacity), whose inner
    // difference is exact (Sterbenz) for a pointer of half the capacity or more, so that
    // its value too is the same on every frame.
    static Stretch settledStretch (const Quillbramble& e, const Running& m, std::ptrdiff_t frames) noexcept
    {
        constexpr int exactLimit = 1 << 24;
        const auto capacity = e.ring.getCapacity();
        const auto writeIndex = static_cast<float> (m.writeIndex);
        const auto behind = m.readPointer <= writeIndex;

        if (! m.hasLeftBand || capacity > exactLimit || ! (behind || m.readPointer >= 0.5f * static_cast<float> (capacity)))
            return {};

        const auto d = distance (e, m);
        if (! withinBandOfTarget (m, d))
            return {};

        // Behind the write index, the pointer stays below it, so below capacity - 1, and
        // the write index reaches the end of the ring at the earliest on the last of these
        // frames. Past it, the pointer reaches the end first, and stays below it through
        // the last frame. So the frames of the stretch need no test for a wrap of the
        // ring's write or of the read pointer.
        const auto beforeAnEnd = behind ? capacity - 1 - m.writeIndex
                                        : static_cast<std::ptrdiff_t> (static_cast<float> (capacity) - m.readPointer) - 1;
        const auto exactSteps = static_cast<std::ptrdiff_t> (nextPowerOfTwo (m.readPointer) - m.readPointer);
        const auto settled = std::min ({ frames, beforeAnEnd, exactSteps });

        const auto inRing = Play::framesInRing (e.heads, m.readPointer, d);
        if (inRing >= shortestStretch)
            return { std::min (settled, inRing), { Reads::inRing } };
        return { settled, readsOver (e.heads, m.readPointer, m.readPointer + static_cast<float> (settled), d) };
    }

    // Where the stretch's reads may cross the ring's end. Every head's position lies in
    // 0 to the span, the whole samples of the window, so every sum readPointer + position
    // lies in the first pointer to the last plus the span, rounded alike, and its
    // position, offset + sum, between those of the two bounds. The pointers step exactly
    // and the window is 0 or more.
    static StretchReads readsOver (const HeadBank& bank, float firstPointer, float lastPointer, float windowLength) noexcept
    {
        const auto offset = bank.offsetLanes[0], c = bank.ringCapacity;
        const auto highest = offset + static_cast<double> (lastPointer + static_cast<float> (static_cast<int> (windowLength)));
        const auto lowest = offset + static_cast<double> (firstPointer);

        // Every position a whole number of capacities from the ring: those taken from the
        // offset once, in place of the wrap's steps on every read.
        if (foldsExactly (offset, firstPointer) && lowest >= -c && lowest < 3.0 * c)
        {
            const auto turns = lowest < 0.0 ? -1 : static_cast<int> (lowest / c);
            const auto top = highest - turns * c;
            if (top < 2.0 * c)
                return { top < c ? Reads::inRing : Reads::pastEnd, turns };
        }

        return { lowest >= 0.0 && highest < 2.0 * c ? Reads::pastEnd : Reads::anywhere };
    }

    // Whether offset + sum, less or plus whole capacities, comes out the same taken from
    // the sum as from the offset: so it does where every step is exact. An offset of 0 or
    // of a sample or more and sums of 1 or more (pointers of 1 or more) are whole
    // multiples of 2^-23 below 2^26, which a double holds with every step.
    static bool foldsExactly (double offset, float firstPointer) noexcept
    {
        return (offset == 0.0 || offset <= -1.0 || offset >= 1.0) && firstPointer >= 1.0f;
    }

    // The power of two above a positive float (Sterbenz: the difference to it is exact).
    static float nextPowerOfTwo (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        bits = (bits & 0x7f800000u) + 0x00800000u;
        float power;
        std::memcpy (&power, &bits, sizeof power);
        return power;
    }

    // The motion is copied in and out, so that it stays in registers through the loop.
    // `reads` and `turns`: what settledStretch found of the stretch's reads.
    template <int headCount, Reads reads>
    QUILLBRAMBLE_NOINLINE static Running runSettled (Quillbramble& e, Running m, int turns, const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight, std::ptrdiff_t frames) noexcept
    {
        m.windowLength = distance (e, m);
        m.pointerSpeed = 1.0f;
        m.seeking = false;
        const auto fixed = fixedFor (e, turns);

        for (auto i = -frames; i != 0; ++i)
        {
            m.readPointer = m.readPointer + 1.0f;
            playMixAndFeedBack<headCount, false, true, reads> (e, fixed, m, Stereo::load (inputLeft + frames + i, inputRight + frames + i)).store (outputLeft + frames + i, outputRight + frames + i);
        }

        return m;
    }

    template <int headCount>
    QUILLBRAMBLE_ALWAYS_INLINE static Stereo frame (Quillbramble& e, Running& m, Stereo input) noexcept
    {
        moveReadPointer (e, m);
        wrapReadPointer (e, m);
        return playMixAndFeedBack<headCount, false> (e, e, m, input);
    }

    // Frozen frames: the read pointer stands where it stopped while its speed decays, and
    // nothing is written. `reads` and `turns` as for a settled stretch.
    template <int headCount, Reads reads>
    QUILLBRAMBLE_NOINLINE static Running runFrozen (Quillbramble& e, Running m, int turns, const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight, std::ptrdiff_t frames) noexcept
    {
        const auto fixed = fixedFor (e, turns);
        for (auto i = -frames; i != 0; ++i)
        {
            m.pointerSpeed = 0.9999f * m.pointerSpeed;
            playMixAndFeedBack<headCount, true, false, reads> (e, fixed, m, Stereo::load (inputLeft + frames + i, inputRight + frames + i)).store (outputLeft + frames + i, outputRight + frames + i);
        }
        return m;
    }

    // The heads' read at the moved pointer, mixed, fed back into the ring; `settled`, in a
    // stretch found by settledStretch, where no write wraps, and `reads` what is known of
    // the reads. `fixed` holds the heads and the gains: the engine's own, or a Fixed copy.
    template <int headCount, bool frozen, bool settled = false, Reads reads = Reads::anywhere, class Source>
    QUILLBRAMBLE_ALWAYS_INLINE static Stereo playMixAndFeedBack (Quillbramble& e, const Source& fixed, Running& m, Stereo inputFrame) noexcept
    {
        // A NaN or an infinity would otherwise reach the feedback filter's memory and the
        // ring, and nothing ever clears them again: the instance would stay silent.
        const auto input = inputFrame.finiteOrZero();
        const auto wet = Play::template play<headCount, reads> (fixed.heads, m.headPositions, e.ring, m.readPointer, m.windowLength);

        // Everything mixed here is finite. Input plus feedback may overflow to an
        // infinity, which the high-pass passes on but never turns into a NaN: clipping by
        // min and max is exact for both.
        const auto mixed = Stereo (fixed.dryGain) * input + Stereo (fixed.wetGain) * wet;
        const auto toRing = e.feedbackFilters.highPass (input + Stereo (fixed.feedback) * mixed, m.filterMemory).clipped();

        if constexpr (settled)
            m.writeIndex = e.ring.writeInside (m.writeIndex, toRing);
        else if constexpr (! frozen)
            m.writeIndex = e.ring.writeAfter (m.writeIndex, toRing);

        return mixed.clipped();
    }

    static Running copyIn (const Quillbramble& e) noexcept
    {
        const auto n = e.targetDistance;
        return { e.motion, e.ring.getWriteIndex(), Stereo (e.feedbackFilters.state), Ops::loadQuad (e.heads.positions.data()),
                 static_cast<float> (n), static_cast<float> (n - Quillbramble::bandHalfWidth), static_cast<float> (n + Quillbramble::bandHalfWidth) };
    }

    static void copyOut (Quillbramble& e, const Running& m) noexcept
    {
        e.motion = m;
        e.ring.setWriteIndex (static_cast<int> (m.writeIndex));
        m.filterMemory.keepIn (e.feedbackFilters.state);
        Ops::storeQuad (e.heads.positions.data(), m.headPositions);
    }

    // What the frames read and never write, in a copy no output can alias, so that the
    // compiler keeps it in registers rather than loading it again on every frame; `turns`
    // capacities taken from the heads' offset.
    static Fixed fixedFor (const Quillbramble& e, int turns) noexcept
    {
        Fixed fixed { e.heads, e.dryGain, e.wetGain, e.feedback };
        for (auto& offset : fixed.heads.offsetLanes)
            offset -= turns * fixed.heads.ringCapacity;
        return fixed;
    }

    // (1 - 0.999f) times the speed the read pointer is drawn toward: one constant per
    // target speed, formed in double.
    static double speedTarget (const Running& m, float distance) noexcept
    {
        constexpr double speedStep = 1.0 - 0.999f;
        if (! m.seeking)
            return speedStep * 1.0;
        return distance > m.targetLength   ? speedStep * 2.0
               : distance < m.targetLength ? speedStep * 0.25
                                           : speedStep * 1.0;
    }

    static bool withinBandOfTarget (const Running& m, float distance) noexcept
    {
        return distance > m.bandLow && ! (distance >= m.bandHigh); // < bandHigh, as a distance is never NaN
    }

    // From the read pointer forward to the write index, across the ring's end if need be.
    static float distance (const Quillbramble& e, const Running& m) noexcept
    {
        const auto writeIndex = static_cast<float> (m.writeIndex);
        return m.readPointer <= writeIndex ? writeIndex - m.readPointer
                                           : writeIndex - (m.readPointer - static_cast<float> (e.ring.getCapacity()));
    }

    static void moveReadPointer (const Quillbramble& e, Running& m) noexcept
    {
        const auto d = distance (e, m);
        m.windowLength = d;

        // Once the distance enters the band around the target, seeking stops; the speed
        // snaps to exactly 1 if the distance was outside the band at some time, and is
        // only smoothed toward its target otherwise.
        const auto isInBand = withinBandOfTarget (m, d);

        if (isInBand && m.hasLeftBand) [[likely]] // a settled pointer, the usual case
            m.pointerSpeed = 1.0f;
        else
            m.pointerSpeed = static_cast<float> (speedTarget (m, d) + 0.999f * m.pointerSpeed);

        if (isInBand)
            m.seeking = false;
        else
            m.hasLeftBand = true;

        m.readPointer = m.readPointer + m.pointerSpeed;
    }

    // Each head wraps the read pointer before reading; nothing in the head loop moves
    // the pointer, so one wrap per frame is the same. The pointer's speed is never
    // negative: it can run past the end of the ring, never before its start.
    static void wrapReadPointer (const Quillbramble& e, Running& m) noexcept
    {
        const auto capacity = static_cast<float> (e.ring.getCapacity());
        while (m.readPointer >= capacity)
            m.readPointer -= capacity;
    }

    // A settled stretch's loops, in the order of Reads.
    using SettledRun = Running (*) (Quillbramble&, Running, int, const float*, const float*, float*, float*, std::ptrdiff_t);
    template <int headCount>
    static constexpr std::array<SettledRun, 3> settledRuns { &runSettled<headCount, Reads::inRing>, &runSettled<headCount, Reads::pastEnd>,
                                                             &runSettled<headCount, Reads::anywhere> };
    template <int headCount>
    static constexpr std::array<SettledRun, 3> frozenRuns { &runFrozen<headCount, Reads::inRing>, &runFrozen<headCount, Reads::pastEnd>,
                                                            &runFrozen<headCount, Reads::anywhere> };

public:
    // The table the engine picks a block's loop from.
    static constexpr FrameRuns runs { { &run<1, false>, &run<2, false>, &run<3, false>, &run<4, false> },
                                      { &run<1, true>, &run<2, true>, &run<3, true>, &run<4, true> } };
};
} // namespace ostra
