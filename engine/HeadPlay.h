#pragma once

#include "engine/Compiler.h"
#include "engine/HeadBank.h"
#include "engine/HeadSpan.h"
#include "engine/RingBuffer.h"
#include "engine/StereoLanes.h"

#include <array>
#include <cstddef>
#include <type_traits>

namespace ostra
{
// What a run of frames knows of its heads' read positions p, with c the capacity: that
// none needs a wrap; that p lies in 0 to 2c; or nothing. A settled stretch is one of
// these, in the order of FrameLoop's table of settled stretches. A frame of the last
// whose reads lie in -c to 3c takes the wrap's steps without a test (`eitherSide`), as
// the wrap's loops take them.
enum class Reads
{
    inRing,
    pastEnd,
    anywhere,
    eitherSide,
};

// The heads' play in the operations `Ops` of one instruction set. Each head loops
// through the span between the read pointer and the write index; the left channel reads
// every active head once, then the right channel reads them all again, each one step
// further on. Every form runs the same IEEE operations, value by value, so each
// instruction set's result is the same, bit for bit.
template <class Ops>
struct HeadPlay
{
    using Quad = typename Ops::Quad;
    using Span = HeadSpan<Ops>;

    // Moves heads 0 to count - 1 of `at` twice through a span of the window's whole
    // samples, reading the left channel after the first step and the right after the
    // second, each at offset + (readPointer + position) wrapped into the ring. Returns
    // each channel's weighted average over the heads, summed in head order from zero.
    // `reads`: what the frame's run knows of the reads; all but `anywhere` are for a
    // settled stretch, whose window is 0 or more. The audio thread, in the frame loops,
    // as the functions below.
    template <int count, Reads reads>
    QUILLBRAMBLE_ALWAYS_INLINE static StereoLanes<Ops> play (const HeadBank& bank, Quad& at, const RingBuffer& ring, float readPointer, float windowLength) noexcept
    {
        static_assert (count >= 1 && count <= 4);
        if constexpr (count == 1)
            return playOne<reads> (bank, at, ring, readPointer, Span::template of<reads != Reads::anywhere> (windowLength));
        else
            return playLanes<count, reads> (bank, at, ring, readPointer, static_cast<int> (windowLength));
    }

    // How many frames, from the next one on, a read pointer that steps by exactly 1
    // before each frame (a settled one) keeps every head's reads inside the ring with
    // no wrap, in a window of at least 0 that stays as it is: those `play` may be told
    // are `Reads::inRing`. The reads lie between the pointer and the pointer plus the span.
    static std::ptrdiff_t framesInRing (const HeadBank& bank, float readPointer, float windowLength) noexcept
    {
        if (! (readPointer >= bank.lowestSum[0]))
            return 0;
        // Exact in double: whole numbers and floats of a pointer of 1 or more, below 2^24.
        const auto room = static_cast<double> (bank.highestSum[0]) - static_cast<double> (static_cast<int> (windowLength)) - static_cast<double> (readPointer);
        return room < 1.0 ? 0 : static_cast<std::ptrdiff_t> (room);
    }

    // One channel's interpolated read at a position `p` of the ring, as the one head reads
    // it: 0 <= p < capacity. Any thread that may read the ring.
    static float read (const RingBuffer& ring, RingBuffer::Channel channel, double p) noexcept
    {
        alignas (16) const std::array<double, 2> both { p, p };
        const auto sample = readPair (ring.frames(), Ops::pairPositions (both.data(), 0.0f, 0.0f, 0.0f));
        return channel == RingBuffer::left ? Ops::left (sample) : Ops::right (sample);
    }

private:
    // One head: its left and right reads side by side.
    template <Reads reads>
    QUILLBRAMBLE_ALWAYS_INLINE static StereoLanes<Ops> playOne (const HeadBank& bank, Quad& at, const RingBuffer& ring, float readPointer, Span steps) noexcept
    {
        const auto forLeft = steps.step (Ops::firstLane (at), bank.speeds[0]);
        const auto forRight = steps.step (forLeft, bank.speeds[0]);
        at = Ops::withFirstLane (at, forRight);

        auto p = Ops::pairPositions (bank.offsetLanes.data(), readPointer, forLeft, forRight);
        if constexpr (reads == Reads::anywhere)
        {
            if (! staysInRing (bank, readPointer, steps.reach))
                p = withinACapacity (bank, readPointer, steps.reach) ? passEnds<Reads::eitherSide> (bank, p)
                                                                     : Ops::wrapPair (p, [&bank] (double x) { return wrap (bank, x); });
        }
        else if constexpr (reads != Reads::inRing)
            p = passEnds<reads> (bank, p);

        const auto sample = readPair (ring.frames(), p);
        return StereoLanes<Ops> (Ops::add (Ops::loadPair (bank.zeros.data()), Ops::mul (Ops::loadPair (bank.firstWeight.data()), sample)));
    }

    // The left channel at lane 0's position, the right at lane 1's.
    QUILLBRAMBLE_ALWAYS_INLINE static typename Ops::Pair readPair (const float* frames, typename Ops::PairPositions p) noexcept
    {
        const auto slots = Ops::slotsOfPair (p);
        const auto a = Ops::fractionOfPair (p, slots);
        const auto [at, next] = Ops::leftAndRight (Ops::template framesOfPair<0> (frames, slots), Ops::template framesOfPair<1> (frames, slots));
        return interpolate (a, at, next, Ops::constant (1.0f));
    }

    // Two to four heads, one per lane, both channels at once.
    template <int count, Reads reads>
    QUILLBRAMBLE_ALWAYS_INLINE static StereoLanes<Ops> playLanes (const HeadBank& bank, Quad& at, const RingBuffer& ring, float readPointer, int wholeSpan) noexcept
    {
        const auto span = static_cast<float> (wholeSpan);
        const auto spanLanes = Ops::splatQuad (span);
        const auto speedLanes = Ops::loadQuad (bank.speeds.data());
        const auto start = at;
        // The lanes of inactive heads move too, but are never read and not kept.
        const auto forLeft = stepLanes<count> (start, speedLanes, spanLanes);
        const auto forRight = stepLanes<count> (forLeft, speedLanes, spanLanes);
        at = Ops::template keepInactive<count> (forRight, start);

        const auto pointer = Ops::splatQuad (readPointer);
        const auto leftSums = Ops::add (pointer, forLeft);
        const auto rightSums = Ops::add (pointer, forRight);
        constexpr auto formed = Ops::formedFor (count);
        auto left = Ops::template quadPositions<formed> (bank.offsetLanes.data(), leftSums);
        auto right = Ops::template quadPositions<formed> (bank.offsetLanes.data(), rightSums);
        if constexpr (reads == Reads::anywhere)
        {
            if ((wholeSpan < 0 || ! staysInRing (bank, readPointer, span))
                && Ops::template anyOutside<formed> (leftSums, rightSums, Ops::loadQuad (bank.lowestSum.data()), Ops::loadQuad (bank.highestSum.data())))
            {
                if (wholeSpan >= 0 && withinACapacity (bank, readPointer, span))
                {
                    left = passEnds<Reads::eitherSide> (bank, left);
                    right = passEnds<Reads::eitherSide> (bank, right);
                }
                else
                {
                    const auto wrapOne = [&bank] (double x) { return wrap (bank, x); };
                    left = Ops::wrapQuad (left, wrapOne);
                    right = Ops::wrapQuad (right, wrapOne);
                }
            }
        }
        else if constexpr (reads != Reads::inRing)
        {
            left = passEnds<reads> (bank, left);
            right = passEnds<reads> (bank, right);
        }

        const auto weightLanes = Ops::loadQuad (bank.weights.data());
        const auto one = Ops::loadQuad (bank.ones.data());
        const auto leftTerms = Ops::mul (weightLanes, readLanes<count, RingBuffer::left> (ring.frames(), left, one));
        const auto rightTerms = Ops::mul (weightLanes, readLanes<count, RingBuffer::right> (ring.frames(), right, one));

        // Lanes 0 and 1 carry the left and right sums, head by head in order.
        const auto heads01 = Ops::interleaveLow (leftTerms, rightTerms);
        const auto heads23 = Ops::interleaveHigh (leftTerms, rightTerms);
        auto sum = Ops::add (Ops::add (Ops::zeroPair(), Ops::lowPair (heads01)), Ops::highPair (heads01));
        if constexpr (count > 2)
            sum = Ops::add (sum, Ops::lowPair (heads23));
        if constexpr (count > 3)
            sum = Ops::add (sum, Ops::highPair (heads23));

        return StereoLanes<Ops> (Ops::div (sum, Ops::splatPair (static_cast<float> (count))));
    }

    // t < 0 ? span : t, then 0 where t > span. The usual step leaves every active head
    // in +0 to span, as one test whose branch is predicted: the selects, done on every
    // step, would lengthen the chain from one frame's positions to the next.
    template <int count>
    QUILLBRAMBLE_ALWAYS_INLINE static Quad stepLanes (Quad position, Quad speed, Quad span) noexcept
    {
        const auto t = Ops::add (position, speed);
        if (! Ops::template anyLeaves<count> (t, span)) [[likely]]
            return t;
        return Ops::intoSpan (t, span);
    }

    // One channel's reads, interpolated, at the heads' positions; the lanes of inactive
    // heads are left over and never used.
    template <int count, RingBuffer::Channel channel>
    QUILLBRAMBLE_ALWAYS_INLINE static Quad readLanes (const float* frames, typename Ops::QuadPositions p, Quad one) noexcept
    {
        const auto slots = Ops::template slotsOf<count> (p);
        const auto a = Ops::template fractionOf<count> (p, slots);
        const auto pair = [frames, slots] (auto head) {
            if constexpr (decltype (head)::value < count)
                return Ops::template framesOf<decltype (head)::value> (frames, slots);
            else
                return Ops::zeroQuad();
        };
        // Each head's slot and the next one in the channel, heads 0 and 1, then heads 2
        // and 3; then all four slots, and all four next ones.
        const auto pick = [] (Quad x, Quad y) { return channel == RingBuffer::left ? Ops::evens (x, y) : Ops::odds (x, y); };
        const auto pairs01 = pick (pair (Head<0> {}), pair (Head<1> {}));
        const auto pairs23 = pick (pair (Head<2> {}), pair (Head<3> {}));
        return interpolate (a, Ops::evens (pairs01, pairs23), Ops::odds (pairs01, pairs23), one);
    }

    // A head's number, as a type, for code that may only touch the active ones.
    template <int k>
    using Head = std::integral_constant<int, k>;

    // a * next + (1 - a) * at, with `one` holding 1 in the lanes that are used.
    template <class Lanes>
    QUILLBRAMBLE_ALWAYS_INLINE static Lanes interpolate (Lanes a, Lanes at, Lanes next, Lanes one) noexcept
    {
        return Ops::add (Ops::mul (a, next), Ops::mul (Ops::sub (one, a), at));
    }

    // The wrap's loops for positions in the range `reads` names: a capacity added to
    // those below 0, then taken from those at the capacity or above, once or twice (the
    // addition can give a position just below 0 the capacity itself).
    template <Reads reads, class Positions>
    QUILLBRAMBLE_ALWAYS_INLINE static Positions passEnds (const HeadBank& bank, Positions p) noexcept
    {
        if constexpr (reads == Reads::eitherSide)
            p = Ops::passStart (p, bank.negativeCapacityLanes.data());
        p = Ops::passEnd (p, bank.capacityLanes.data());
        if constexpr (reads == Reads::eitherSide)
            p = Ops::passEnd (p, bank.capacityLanes.data());
        return p;
    }

    // Whether every read of a frame whose heads lie in 0 to `reach` past the read pointer
    // lies in -c to 3c (Reads::eitherSide): its position, offset + sum, lies between those
    // of the bounds, rounded alike.
    QUILLBRAMBLE_ALWAYS_INLINE static bool withinACapacity (const HeadBank& bank, float readPointer, float reach) noexcept
    {
        const auto offset = bank.offsetLanes[0];
        return offset + static_cast<double> (readPointer) >= -bank.ringCapacity
               && offset + static_cast<double> (readPointer + reach) < 3.0 * bank.ringCapacity;
    }

    QUILLBRAMBLE_ALWAYS_INLINE static double wrap (const HeadBank& bank, double p) noexcept
    {
        while (p < 0.0)
            p += bank.ringCapacity;
        while (p >= bank.ringCapacity)
            p -= bank.ringCapacity;
        return p;
    }

    // Every head moved in a frame lies in 0 to span, and span <= reach, so every sum
    // lies in readPointer to readPointer + reach, rounded alike: when those bounds need
    // no wrap, no read does. One test for all heads and both channels. A span below 0
    // (the frame after a prepare that shrinks the ring under the read pointer) can
    // leave a head at the span, below the read pointer: its callers then take the
    // full test, the one head by a reach of infinity, the lanes by the span's sign.
    QUILLBRAMBLE_ALWAYS_INLINE static bool staysInRing (const HeadBank& bank, float readPointer, float reach) noexcept
    {
        // The values are never NaN: the negated upper test compares against the bound in memory.
        return readPointer >= bank.lowestSum[0] && ! (readPointer + reach > bank.highestSum[0]);
    }
};
} // namespace ostra
