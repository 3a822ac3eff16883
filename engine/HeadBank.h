#pragma once

#include "engine/RingBuffer.h"
#include "engine/Simd.h"
#include "engine/Stereo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace ostra
{
// The four read heads. Each loops through the span between the read pointer and
// the write index; the left channel reads every active head once, then the right
// channel reads them all again, each one step further on.
class HeadBank
{
public:
    // The four heads' positions, in lanes where the vector code runs. They are held
    // apart from the bank so that a run of frames can keep them in a register.
#if QUILLBRAMBLE_SSE2
    using Positions = __m128;
    Positions loadPositions() const noexcept { return _mm_load_ps (positions.data()); }
    void storePositions (Positions lanes) noexcept { _mm_store_ps (positions.data(), lanes); }
#elif QUILLBRAMBLE_NEON
    using Positions = float32x4_t;
    Positions loadPositions() const noexcept { return vld1q_f32 (positions.data()); }
    void storePositions (Positions lanes) noexcept { vst1q_f32 (positions.data(), lanes); }
#else
    using Positions = std::array<float, 4>;
    Positions loadPositions() const noexcept { return positions; }
    void storePositions (Positions values) noexcept { positions = values; }
#endif

    // Head speeds form a geometric series; a head's weight depends on its speed
    // alone, so it is computed here rather than on every frame.
    void setSpeeds (float readSpeed, float ratio) noexcept
    {
        const auto m = readSpeed, r = ratio;
        setSpeed (0, m);
        setSpeed (1, m * r);
        setSpeed (2, (m * r) * r);
        setSpeed (3, r * ((m * r) * r));
        firstWeight.fill (weights[0]);
    }

    // Where the heads read: `offset` samples from the read pointer, in a ring of
    // `capacity` slots. Changes once per block at most.
    void setPlacement (float offset, int capacity) noexcept
    {
        offsetLanes = { static_cast<double> (offset), static_cast<double> (offset) };
        ringCapacity = static_cast<double> (capacity);
#if QUILLBRAMBLE_VECTOR
        setSumBounds (offset, capacity);
#endif
    }

    float position (std::size_t k) const noexcept { return positions[k]; }

    // How many frames, from the next one on, a read pointer that steps by exactly 1
    // before each frame (a settled one) keeps every head's reads inside the ring with
    // no wrap, in a window of at least 0 that stays as it is: those `play` may be told
    // are `inRing`. The reads lie between the pointer and the pointer plus the span.
    std::ptrdiff_t framesInRing (float readPointer, float windowLength) const noexcept
    {
#if QUILLBRAMBLE_VECTOR
        if (! (readPointer >= lowestSum[0]))
            return 0;
        // Exact in double: whole numbers and floats of a pointer of 1 or more, below 2^24.
        const auto room = static_cast<double> (highestSum[0]) - static_cast<double> (static_cast<int> (windowLength)) - static_cast<double> (readPointer);
        return room < 1.0 ? 0 : static_cast<std::ptrdiff_t> (room);
#else
        (void) readPointer, (void) windowLength;
        return std::numeric_limits<std::ptrdiff_t>::max(); // every read wraps in the plain code
#endif
    }

    static float weightFor (float speed) noexcept
    {
        // Fast heads weigh less; past |speed| of about 7.38 the weight turns negative.
        return std::min (2.0f, 1.0f - 0.5f * std::log (std::abs (speed) + 0.01f));
    }

    // Moves heads 0 to count - 1 of `at` twice through a span of the window's whole
    // samples, reading the left channel after the first step and the right after the
    // second, each at offset + (readPointer + position) wrapped into the ring. Returns
    // each channel's weighted average over the heads, summed in head order from zero.
    // `avx2`: called from code built for AVX2, which forms the ring positions of
    // several heads in one register. `inRing`: a frame framesInRing counted, whose
    // reads need no test for a wrap.
    template <int count, bool avx2 = false, bool inRing = false>
    Stereo play (Positions& at, const RingBuffer& ring, float readPointer, float windowLength) const noexcept
    {
        static_assert (count >= 1 && count <= 4);
#if QUILLBRAMBLE_SSE2
        if constexpr (count == 1)
            return playPair<avx2, inRing> (at, ring, readPointer, Span::of<avx2, inRing> (windowLength));
#if QUILLBRAMBLE_AVX2
        else if constexpr (avx2)
            return playWide<count, inRing> (at, ring, readPointer, static_cast<int> (windowLength));
#endif
        else
            return playLanes<count, inRing> (at, ring, readPointer, static_cast<int> (windowLength));
#elif QUILLBRAMBLE_NEON
        if constexpr (count == 1)
            return playPair<inRing> (at, ring, readPointer, Span::of<false, inRing> (windowLength));
        else
            return playLanes<count, inRing> (at, ring, readPointer, static_cast<int> (windowLength));
#else
        return playScalar<count> (at, ring, readPointer, Span::of<false> (windowLength));
#endif
    }

private:
    void setSpeed (std::size_t k, float newSpeed) noexcept
    {
        speeds[k] = newSpeed;
        weights[k] = weightFor (newSpeed);
    }

    // The span a frame's heads step through, with a quick test for the usual step
    // that stays inside it: +0 <= t <= span as one unsigned compare of bit patterns.
    // Those of finite floats without a sign order as their values, and any float with
    // one (-0 too) lies above them all. A span below 0, which the frames just after a
    // prepare that shrinks the ring can see, lets only +0 through, which the full step
    // also returns. Without the test the compiler turns both rare wraps into selects
    // done on every step.
    struct Span
    {
        explicit Span (float samples) noexcept : length (samples), reach (samples), limit (bitsOf (samples))
        {
            if (limit >> 31 != 0)
            {
                limit = 0;
                reach = std::numeric_limits<float>::infinity();
            }
        }

        // The whole samples of a window, truncated toward zero as a conversion to int
        // and back. Code built for AVX2 truncates in place (one SSE4.1 instruction),
        // and converts only a window below 0, where truncating in place would give -0
        // for (-1, 0). `atLeastZero`: the window is +0 or more, as in a settled stretch,
        // and so is its span, with nothing to test.
        template <bool avx2, bool atLeastZero = false>
        static Span of (float windowLength) noexcept
        {
            if constexpr (atLeastZero)
            {
                const auto whole = avx2 ? std::trunc (windowLength) : static_cast<float> (static_cast<int> (windowLength));
                return Span (whole, bitsOf (whole));
            }
            if constexpr (avx2)
            {
                const auto whole = std::trunc (windowLength);
                if (bitsOf (whole) >> 31 == 0) [[likely]]
                    return Span (whole);
            }
            return Span (static_cast<float> (static_cast<int> (windowLength)));
        }

        // A span of +0 or more, whose bits are its limit.
        Span (float samples, std::uint32_t bits) noexcept : length (samples), reach (samples), limit (bits) {}

        bool holds (float t) const noexcept { return bitsOf (t) <= limit; }

        static std::uint32_t bitsOf (float x) noexcept
        {
            std::uint32_t bits;
            std::memcpy (&bits, &x, sizeof bits);
            return bits;
        }

        float length;
        float reach; // how far past the read pointer a head can be; infinity for a span below 0
        std::uint32_t limit;
    };

    // One step through the span, starting again at the other end when the head runs
    // out of it.
    static float step (float position, float speed, Span span) noexcept
    {
        const auto t = position + speed;
        if (span.holds (t))
            return t;
        return t > span.length ? 0.0f : (t < 0.0f ? span.length : t);
    }

    double wrap (double p) const noexcept
    {
        while (p < 0.0)
            p += ringCapacity;
        while (p >= ringCapacity)
            p -= ringCapacity;
        return p;
    }

    double ringPosition (float readPointer, float head) const noexcept
    {
        return wrap (offsetLanes[0] + static_cast<double> (readPointer + head));
    }

    template <int count>
    Stereo playScalar (Positions& at, const RingBuffer& ring, float readPointer, Span steps) const noexcept
    {
        const auto* left = ring.channelData (RingBuffer::left);
        const auto* right = ring.channelData (RingBuffer::right);
        auto leftSum = 0.0f, rightSum = 0.0f;

        for (std::size_t k = 0; k < count; ++k)
        {
            const auto forLeft = step (at[k], speeds[k], steps);
            const auto forRight = step (forLeft, speeds[k], steps);
            at[k] = forRight;
            leftSum += weights[k] * RingBuffer::interpolate (left, ringPosition (readPointer, forLeft));
            rightSum += weights[k] * RingBuffer::interpolate (right, ringPosition (readPointer, forRight));
        }

        return Stereo (leftSum, rightSum) / Stereo (static_cast<float> (count));
    }

#if QUILLBRAMBLE_SSE2
    // The vector forms below run the same IEEE operations as playScalar, value by
    // value, so their results are bit-identical to it.

    // One head: its left and right reads side by side.
    template <bool avx2, bool inRing>
    Stereo playPair (Positions& at, const RingBuffer& ring, float readPointer, Span steps) const noexcept
    {
        const auto forLeft = step (_mm_cvtss_f32 (at), speeds[0], steps);
        const auto forRight = step (forLeft, speeds[0], steps);
        at = _mm_move_ss (at, _mm_set_ss (forRight));

        auto p = _mm_add_pd (_mm_load_pd (offsetLanes.data()),
                             _mm_unpacklo_pd (_mm_set_sd (static_cast<double> (readPointer + forLeft)),
                                              _mm_set_sd (static_cast<double> (readPointer + forRight))));
        if (! inRing && ! staysInRing (readPointer, steps.reach))
            p = _mm_setr_pd (wrap (_mm_cvtsd_f64 (p)), wrap (_mm_cvtsd_f64 (_mm_unpackhi_pd (p, p))));

        const auto index = _mm_cvttpd_epi32 (p);
        const auto a = _mm_cvtpd_ps (_mm_sub_pd (p, _mm_cvtepi32_pd (index)));
        const auto* frames = ring.channelData (RingBuffer::left);
        const auto slots = pairSlots<avx2> (twoFrames (frames, slotIn<0> (index)), twoFrames (frames, slotIn<1> (index)));
        const auto sample = interpolate (a, slots.at, slots.next, Stereo::constant (1.0f));
        return Stereo (_mm_add_ps (_mm_load_ps (zeros.data()), _mm_mul_ps (_mm_load_ps (firstWeight.data()), sample)));
    }

    // The one head's slots, left at i and right at j, and the next ones, from the frames
    // at i (for the left channel) and at j (for the right).
    struct SlotPair
    {
        __m128 at, next;
    };

    template <bool avx2>
    static SlotPair pairSlots (__m128 leftFrames, __m128 rightFrames) noexcept
    {
#if QUILLBRAMBLE_AVX2
        if constexpr (avx2)
            return blendedSlots (leftFrames, rightFrames);
#endif
        const auto slots = _mm_shuffle_ps (leftFrames, rightFrames, _MM_SHUFFLE (3, 1, 2, 0)); // left at i, i + 1, right at j, j + 1
        return { _mm_shuffle_ps (slots, slots, _MM_SHUFFLE (3, 1, 2, 0)), _mm_shuffle_ps (slots, slots, _MM_SHUFFLE (2, 0, 3, 1)) };
    }

#if QUILLBRAMBLE_AVX2
    // One blend gives left at i, right at j, left at i + 1, right at j + 1. Written as
    // a plain shuffle, it is built for the target of the code it is inlined into.
    static SlotPair blendedSlots (__m128 leftFrames, __m128 rightFrames) noexcept
    {
        const __m128 slots = __builtin_shufflevector (leftFrames, rightFrames, 0, 5, 2, 7);
        return { slots, _mm_movehl_ps (slots, slots) };
    }
#endif

    // Two to four heads, one per lane, both channels at once; `Lanes` forms and reads
    // their ring positions.
    template <int count, class Lanes, bool inRing>
    QUILLBRAMBLE_ALWAYS_INLINE Stereo playWith (Positions& at, const RingBuffer& ring, float readPointer, int wholeSpan) const noexcept
    {
        const auto span = static_cast<float> (wholeSpan);
        const auto spanLanes = _mm_set1_ps (span);
        const auto speedLanes = _mm_load_ps (speeds.data());
        const auto start = at;
        // The lanes of inactive heads move too, but are never read and not kept.
        const auto forLeft = stepLanes<count> (start, speedLanes, spanLanes);
        const auto forRight = stepLanes<count> (forLeft, speedLanes, spanLanes);
        at = Lanes::template keep<count> (forRight, start);

        const auto pointer = _mm_set1_ps (readPointer);
        const auto leftSums = _mm_add_ps (pointer, forLeft);
        const auto rightSums = _mm_add_ps (pointer, forRight);
        constexpr auto formed = Lanes::formedFor (count);
        auto left = Lanes::template at<formed> (*this, leftSums);
        auto right = Lanes::template at<formed> (*this, rightSums);
        if (! inRing && (wholeSpan < 0 || ! staysInRing (readPointer, span)) && mayLeaveRing<formed> (leftSums, rightSums))
        {
            left.wrap (*this);
            right.wrap (*this);
        }

        const auto weightLanes = _mm_load_ps (weights.data());
        const auto* frames = ring.channelData (RingBuffer::left);
        const auto one = _mm_load_ps (ones.data());
        const auto leftTerms = _mm_mul_ps (weightLanes, left.template read<count, RingBuffer::left> (frames, one));
        const auto rightTerms = _mm_mul_ps (weightLanes, right.template read<count, RingBuffer::right> (frames, one));

        // Lanes 0 and 1 carry the left and right sums, head by head in order.
        const auto heads01 = _mm_unpacklo_ps (leftTerms, rightTerms);
        const auto heads23 = _mm_unpackhi_ps (leftTerms, rightTerms);
        auto sum = _mm_add_ps (_mm_add_ps (_mm_setzero_ps(), heads01), _mm_movehl_ps (heads01, heads01));
        if constexpr (count > 2)
            sum = _mm_add_ps (sum, heads23);
        if constexpr (count > 3)
            sum = _mm_add_ps (sum, _mm_movehl_ps (heads23, heads23));

        return Stereo (_mm_div_ps (sum, _mm_set1_ps (static_cast<float> (count))));
    }

    template <int count, bool inRing>
    Stereo playLanes (Positions& at, const RingBuffer& ring, float readPointer, int wholeSpan) const noexcept
    {
        return playWith<count, RingPositions, inRing> (at, ring, readPointer, wholeSpan);
    }

    // t < 0 ? span : t, then 0 where t > span. The usual step leaves every active head
    // in +0 to span, as one test whose branch is predicted: the selects, done on every
    // step, would lengthen the chain from one frame's positions to the next.
    template <int count>
    static __m128 stepLanes (__m128 position, __m128 speed, __m128 span) noexcept
    {
        const auto t = _mm_add_ps (position, speed);
        const auto leaves = _mm_or_ps (t, _mm_cmplt_ps (span, t)); // a sign, or above the span
        if ((_mm_movemask_ps (leaves) & activeLanes<count>) == 0) [[likely]]
            return t;
        const auto under = _mm_cmplt_ps (t, _mm_setzero_ps());
        const auto inSpan = _mm_or_ps (_mm_and_ps (under, span), _mm_andnot_ps (under, t));
        return _mm_andnot_ps (_mm_cmplt_ps (span, t), inSpan);
    }

    // The bits of the lanes of heads 0 to count - 1 in a mask of four lanes.
    template <int count>
    static constexpr int activeLanes = (1 << count) - 1;

    // Heads beyond the count keep their positions.
    template <int count>
    static __m128 keepInactive (__m128 moved, __m128 previous) noexcept
    {
        if constexpr (count == 4)
            return moved;
        const auto active = _mm_castsi128_ps (_mm_cmplt_epi32 (_mm_setr_epi32 (0, 1, 2, 3), _mm_set1_epi32 (count)));
        return _mm_or_ps (_mm_and_ps (active, moved), _mm_andnot_ps (active, previous));
    }

    // Four ring positions in double precision: heads 0 and 1, then 2 and 3.
    struct RingPositions
    {
        __m128d low, high;

        // Only the active heads' positions are formed; the others are set to 0, and
        // the range tests leave them out.
        static constexpr int formedFor (int count) { return count; }

        template <int count>
        static __m128 keep (__m128 moved, __m128 previous) noexcept
        {
            return keepInactive<count> (moved, previous);
        }

        // offset + the sums, with the positions of inactive heads set to 0 (slot 0 is
        // read for them, and never used).
        template <int count>
        static RingPositions at (const HeadBank& bank, __m128 sums) noexcept
        {
            const auto offset = _mm_load_pd (bank.offsetLanes.data());
            RingPositions p { _mm_add_pd (offset, _mm_cvtps_pd (sums)), _mm_add_pd (offset, _mm_cvtps_pd (_mm_movehl_ps (sums, sums))) };
            if constexpr (count < 4)
                p.high = _mm_and_pd (p.high, _mm_castsi128_pd (_mm_set_epi64x (0, count > 2 ? -1 : 0)));
            return p;
        }

        void wrap (const HeadBank& bank) noexcept
        {
            low = _mm_setr_pd (bank.wrap (_mm_cvtsd_f64 (low)), bank.wrap (_mm_cvtsd_f64 (_mm_unpackhi_pd (low, low))));
            high = _mm_setr_pd (bank.wrap (_mm_cvtsd_f64 (high)), bank.wrap (_mm_cvtsd_f64 (_mm_unpackhi_pd (high, high))));
        }

        // One channel's interpolated reads at the four positions.
        template <int count, RingBuffer::Channel channel>
        __m128 read (const float* frames, __m128 one) const noexcept
        {
            const auto lowIndex = _mm_cvttpd_epi32 (low);
            const auto highIndex = _mm_cvttpd_epi32 (high);
            const auto a = _mm_movelh_ps (_mm_cvtpd_ps (_mm_sub_pd (low, _mm_cvtepi32_pd (lowIndex))),
                                          _mm_cvtpd_ps (_mm_sub_pd (high, _mm_cvtepi32_pd (highIndex))));
            const auto slot = [lowIndex, highIndex] (auto head) {
                constexpr int k = decltype (head)::value;
                return k < 2 ? slotIn<k % 2> (lowIndex) : slotIn<k % 2> (highIndex);
            };
            return readPairs<count, channel> (frames, a, slot, one);
        }
    };

#if QUILLBRAMBLE_AVX2
    // The same four positions in one register, formed and read by the same
    // operations lane by lane.
    struct WideRingPositions
    {
        __m256d lanes;

        // All four are formed, whatever the count: an inactive head's moved position
        // lies in the span as an active one's does, so the range tests, which then
        // take it in, keep its read in the ring too. It costs nothing in one register
        // and spares the mask.
        static constexpr int formedFor (int) { return 4; }

        template <int count>
        QUILLBRAMBLE_TARGET_AVX2 static __m128 keep (__m128 moved, __m128 previous) noexcept
        {
            return _mm_blend_ps (moved, previous, 0b1111 & ~activeLanes<count>);
        }

        template <int count>
        QUILLBRAMBLE_TARGET_AVX2 static WideRingPositions at (const HeadBank& bank, __m128 sums) noexcept
        {
            auto p = _mm256_add_pd (_mm256_set1_pd (bank.offsetLanes[0]), _mm256_cvtps_pd (sums));
            if constexpr (count < 4)
                p = _mm256_and_pd (p, _mm256_castsi256_pd (_mm256_setr_epi64x (-1, -1, count > 2 ? -1 : 0, 0)));
            return { p };
        }

        QUILLBRAMBLE_TARGET_AVX2 void wrap (const HeadBank& bank) noexcept
        {
            alignas (32) std::array<double, 4> p;
            _mm256_store_pd (p.data(), lanes);
            for (auto& position : p)
                position = bank.wrap (position);
            lanes = _mm256_load_pd (p.data());
        }

        template <int count, RingBuffer::Channel channel>
        QUILLBRAMBLE_TARGET_AVX2 __m128 read (const float* frames, __m128 one) const noexcept
        {
            const auto index = _mm256_cvttpd_epi32 (lanes);
            const auto a = _mm256_cvtpd_ps (_mm256_sub_pd (lanes, _mm256_cvtepi32_pd (index)));
            const auto slot = [index] (auto head) QUILLBRAMBLE_TARGET_AVX2 { return static_cast<std::uint32_t> (_mm_extract_epi32 (index, decltype (head)::value)); };
            return readPairs<count, channel> (frames, a, slot, one);
        }
    };

    template <int count, bool inRing>
    QUILLBRAMBLE_TARGET_AVX2 Stereo playWide (Positions& at, const RingBuffer& ring, float readPointer, int wholeSpan) const noexcept
    {
        return playWith<count, WideRingPositions, inRing> (at, ring, readPointer, wholeSpan);
    }
#endif

    // A test of the sums themselves, for the frames that fail staysInRing: never
    // false when one of the first `count` lanes of either set needs a wrap.
    template <int count>
    bool mayLeaveRing (__m128 leftSums, __m128 rightSums) const noexcept
    {
        const auto outside = _mm_or_ps (_mm_cmplt_ps (_mm_min_ps (leftSums, rightSums), _mm_load_ps (lowestSum.data())),
                                        _mm_cmplt_ps (_mm_load_ps (highestSum.data()), _mm_max_ps (leftSums, rightSums)));
        return (_mm_movemask_ps (outside) & activeLanes<count>) != 0;
    }

    // A head's number, as a type, for code that may only touch the active ones.
    template <int k>
    using Head = std::integral_constant<int, k>;

    // The frames at `slot` and `slot + 1`: left, right, left, right.
    static __m128 twoFrames (const float* frames, std::uint32_t slot) noexcept
    {
        return _mm_loadu_ps (frames + 2 * static_cast<std::size_t> (slot));
    }

    // The slot in lane 0 or 1 of `slots`. A slot is never negative, so it widens to
    // an address without a sign extension.
    template <int lane>
    static std::uint32_t slotIn (__m128i slots) noexcept
    {
        return static_cast<std::uint32_t> (_mm_cvtsi128_si32 (lane == 0 ? slots : _mm_shuffle_epi32 (slots, lane)));
    }

    // a * next + (1 - a) * at, as RingBuffer::interpolate; `one` holds 1 in the lanes
    // that are used.
    static __m128 interpolate (__m128 a, __m128 at, __m128 next, __m128 one) noexcept
    {
        return _mm_add_ps (_mm_mul_ps (a, next), _mm_mul_ps (_mm_sub_ps (one, a), at));
    }

    // One channel's reads, interpolated by `a`, at the four heads' slots and the next
    // ones.
    // `slot (head)` gives the slot of the head named by an std::integral_constant, so that
    // inactive heads' slots are never taken.
    template <int count, RingBuffer::Channel channel, class Slot>
    static __m128 readPairs (const float* frames, __m128 a, Slot slot, __m128 one) noexcept
    {
        const auto pair = [frames, slot] (auto head) {
            if constexpr (decltype (head)::value < count)
                return twoFrames (frames, slot (head));
            else
                return _mm_setzero_ps();
        };
        // Each head's slot and the next one, heads 0 and 1, then heads 2 and 3.
        constexpr int pick = channel == RingBuffer::left ? _MM_SHUFFLE (2, 0, 2, 0) : _MM_SHUFFLE (3, 1, 3, 1);
        const auto pairs01 = _mm_shuffle_ps (pair (Head<0> {}), pair (Head<1> {}), pick);
        const auto pairs23 = _mm_shuffle_ps (pair (Head<2> {}), pair (Head<3> {}), pick);
        return interpolate (a, _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (2, 0, 2, 0)),
                            _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (3, 1, 3, 1)), one);
    }
#endif

#if QUILLBRAMBLE_NEON
    // The NEON forms of the same IEEE operations as playScalar, value by value, so
    // their results are bit-identical to it: float to double and int to double are
    // exact, double to int truncates toward zero (FCVTZS, as static_cast<int>; the
    // position lies in the ring, well inside an int), double to float rounds to
    // nearest (FCVTN, as static_cast<float>).

    // One head: its left and right reads side by side.
    template <bool inRing>
    Stereo playPair (Positions& at, const RingBuffer& ring, float readPointer, Span steps) const noexcept
    {
        const auto forLeft = step (vgetq_lane_f32 (at, 0), speeds[0], steps);
        const auto forRight = step (forLeft, speeds[0], steps);
        at = vsetq_lane_f32 (forRight, at, 0);

        const auto sums = vadd_f32 (vdup_n_f32 (readPointer), vset_lane_f32 (forRight, vdup_n_f32 (forLeft), 1));
        auto p = vaddq_f64 (vld1q_f64 (offsetLanes.data()), vcvt_f64_f32 (sums));
        if (! inRing && ! staysInRing (readPointer, steps.reach))
            p = vsetq_lane_f64 (wrap (vgetq_lane_f64 (p, 1)), vdupq_n_f64 (wrap (vgetq_lane_f64 (p, 0))), 1);

        const auto index = vcvtq_s64_f64 (p);
        const auto a = vcvt_f32_f64 (vsubq_f64 (p, vcvtq_f64_s64 (index)));
        const auto* frames = ring.channelData (RingBuffer::left);
        // Left at i, right at j, left at i + 1, right at j + 1: the left lanes of the
        // frames at i, the right lanes of those at j.
        const auto slots = vbslq_f32 (vreinterpretq_u32_u64 (vdupq_n_u64 (0xffffffffu)),
                                      twoFrames (frames, offsetIn<0> (index)), twoFrames (frames, offsetIn<1> (index)));
        const auto sample = interpolate (a, vget_low_f32 (slots), vget_high_f32 (slots));
        return Stereo (vadd_f32 (vdup_n_f32 (0.0f), vmul_f32 (vdup_n_f32 (weights[0]), sample)));
    }

    // Two to four heads, one per lane, both channels at once.
    template <int count, bool inRing>
    Stereo playLanes (Positions& at, const RingBuffer& ring, float readPointer, int wholeSpan) const noexcept
    {
        const auto span = static_cast<float> (wholeSpan);
        const auto spanLanes = vdupq_n_f32 (span);
        const auto speedLanes = vld1q_f32 (speeds.data());
        const auto start = at;
        // The lanes of inactive heads move too, but are never read and not kept.
        const auto forLeft = stepLanes<count> (start, speedLanes, spanLanes);
        const auto forRight = stepLanes<count> (forLeft, speedLanes, spanLanes);
        at = keepInactive<count> (forRight, start);

        const auto pointer = vdupq_n_f32 (readPointer);
        const auto leftSums = vaddq_f32 (pointer, forLeft);
        const auto rightSums = vaddq_f32 (pointer, forRight);
        auto left = RingPositions::at<count> (*this, leftSums);
        auto right = RingPositions::at<count> (*this, rightSums);
        if (! inRing && (wholeSpan < 0 || ! staysInRing (readPointer, span)) && mayLeaveRing<count> (leftSums, rightSums))
        {
            left.wrap (*this);
            right.wrap (*this);
        }

        const auto weightLanes = vld1q_f32 (weights.data());
        const auto* frames = ring.channelData (RingBuffer::left);
        const auto leftTerms = vmulq_f32 (weightLanes, left.template read<count, RingBuffer::left> (frames));
        const auto rightTerms = vmulq_f32 (weightLanes, right.template read<count, RingBuffer::right> (frames));

        // Lanes 0 and 1 carry the left and right sums, head by head in order.
        const auto heads01 = vzip1q_f32 (leftTerms, rightTerms);
        const auto heads23 = vzip2q_f32 (leftTerms, rightTerms);
        auto sum = vadd_f32 (vadd_f32 (vdup_n_f32 (0.0f), vget_low_f32 (heads01)), vget_high_f32 (heads01));
        if constexpr (count > 2)
            sum = vadd_f32 (sum, vget_low_f32 (heads23));
        if constexpr (count > 3)
            sum = vadd_f32 (sum, vget_high_f32 (heads23));

        return Stereo (vdiv_f32 (sum, vdup_n_f32 (static_cast<float> (count))));
    }

    // t < 0 ? span : t, then 0 where t > span; the usual step, which leaves every active
    // head in +0 to span, by a predicted branch, as on SSE2.
    template <int count>
    static float32x4_t stepLanes (float32x4_t position, float32x4_t speed, float32x4_t span) noexcept
    {
        const auto t = vaddq_f32 (position, speed);
        auto leaves = vorrq_u32 (vreinterpretq_u32_f32 (t), vcgtq_f32 (t, span)); // a sign, or above the span
        if constexpr (count < 4)
            leaves = vandq_u32 (leaves, activeLanes<count>());
        if (vmaxvq_u32 (vshrq_n_u32 (leaves, 31)) == 0) [[likely]]
            return t;
        const auto inSpan = vbslq_f32 (vcltzq_f32 (t), span, t);
        return vreinterpretq_f32_u32 (vbicq_u32 (vreinterpretq_u32_f32 (inSpan), vcgtq_f32 (t, span)));
    }

    // All ones in the lanes of heads 0 to count - 1.
    template <int count>
    static uint32x4_t activeLanes() noexcept
    {
        static constexpr std::array<std::uint32_t, 4> lane { 0, 1, 2, 3 };
        return vcltq_u32 (vld1q_u32 (lane.data()), vdupq_n_u32 (count));
    }

    // Heads beyond the count keep their positions.
    template <int count>
    static float32x4_t keepInactive (float32x4_t moved, float32x4_t previous) noexcept
    {
        if constexpr (count == 4)
            return moved;
        else
            return vbslq_f32 (activeLanes<count>(), moved, previous);
    }

    // A test of the sums themselves, for the frames that fail staysInRing: never
    // false when one of the first `count` lanes of either set needs a wrap.
    template <int count>
    bool mayLeaveRing (float32x4_t leftSums, float32x4_t rightSums) const noexcept
    {
        auto outside = vorrq_u32 (vcltq_f32 (vminq_f32 (leftSums, rightSums), vld1q_f32 (lowestSum.data())),
                                  vcltq_f32 (vld1q_f32 (highestSum.data()), vmaxq_f32 (leftSums, rightSums)));
        if constexpr (count < 4)
            outside = vandq_u32 (outside, activeLanes<count>());
        return vmaxvq_u32 (outside) != 0;
    }

    // Four ring positions in double precision: heads 0 and 1, then 2 and 3.
    struct RingPositions
    {
        float64x2_t low, high;

        // offset + the sums, for the active heads; the others' positions are 0 (and
        // never read).
        template <int count>
        static RingPositions at (const HeadBank& bank, float32x4_t sums) noexcept
        {
            const auto offset = vld1q_f64 (bank.offsetLanes.data());
            RingPositions p { vaddq_f64 (offset, vcvt_f64_f32 (vget_low_f32 (sums))), vdupq_n_f64 (0.0) };
            if constexpr (count > 2)
                p.high = vaddq_f64 (offset, vcvt_high_f64_f32 (sums));
            if constexpr (count == 3)
                p.high = vsetq_lane_f64 (0.0, p.high, 1);
            return p;
        }

        void wrap (const HeadBank& bank) noexcept
        {
            low = vsetq_lane_f64 (bank.wrap (vgetq_lane_f64 (low, 1)), vdupq_n_f64 (bank.wrap (vgetq_lane_f64 (low, 0))), 1);
            high = vsetq_lane_f64 (bank.wrap (vgetq_lane_f64 (high, 1)), vdupq_n_f64 (bank.wrap (vgetq_lane_f64 (high, 0))), 1);
        }

        // One channel's interpolated reads at the active heads' positions; the
        // other lanes are left over and never used.
        template <int count, RingBuffer::Channel channel>
        float32x4_t read (const float* frames) const noexcept
        {
            const auto lowIndex = vcvtq_s64_f64 (low);
            const auto lowA = vcvt_f32_f64 (vsubq_f64 (low, vcvtq_f64_s64 (lowIndex)));
            const auto frames0 = twoFrames (frames, offsetIn<0> (lowIndex));
            const auto frames1 = twoFrames (frames, offsetIn<1> (lowIndex));
            auto a = vcombine_f32 (lowA, vdup_n_f32 (0.0f));
            auto frames2 = vdupq_n_f32 (0.0f), frames3 = vdupq_n_f32 (0.0f);
            if constexpr (count > 2)
            {
                const auto highIndex = vcvtq_s64_f64 (high);
                a = vcvt_high_f32_f64 (lowA, vsubq_f64 (high, vcvtq_f64_s64 (highIndex)));
                frames2 = twoFrames (frames, offsetIn<0> (highIndex));
                if constexpr (count > 3)
                    frames3 = twoFrames (frames, offsetIn<1> (highIndex));
            }

            // Each head's slot and the next one in the channel, heads 0 and 1, then
            // heads 2 and 3; then all four slots, and all four next ones.
            const auto pick = [] (float32x4_t x, float32x4_t y) {
                return channel == RingBuffer::left ? vuzp1q_f32 (x, y) : vuzp2q_f32 (x, y);
            };
            const auto pairs01 = pick (frames0, frames1);
            const auto pairs23 = pick (frames2, frames3);
            return interpolate (a, vuzp1q_f32 (pairs01, pairs23), vuzp2q_f32 (pairs01, pairs23));
        }
    };

    // The frames at a slot and the next one, `bytes` into the ring: left, right, left,
    // right.
    static float32x4_t twoFrames (const float* frames, std::size_t bytes) noexcept
    {
        return vld1q_f32 (reinterpret_cast<const float*> (reinterpret_cast<const char*> (frames) + bytes));
    }

    // The slot in lane 0 or 1 of `slots` (never negative) as a frame's offset in
    // bytes: both lanes are scaled by one shift, which the compiler shares between them.
    template <int lane>
    static std::size_t offsetIn (int64x2_t slots) noexcept
    {
        return static_cast<std::size_t> (vgetq_lane_s64 (vshlq_n_s64 (slots, 3), lane));
    }

    // a * next + (1 - a) * at, as RingBuffer::interpolate.
    static float32x4_t interpolate (float32x4_t a, float32x4_t at, float32x4_t next) noexcept
    {
        return vaddq_f32 (vmulq_f32 (a, next), vmulq_f32 (vsubq_f32 (vdupq_n_f32 (1.0f), a), at));
    }

    static float32x2_t interpolate (float32x2_t a, float32x2_t at, float32x2_t next) noexcept
    {
        return vadd_f32 (vmul_f32 (a, next), vmul_f32 (vsub_f32 (vdup_n_f32 (1.0f), a), at));
    }
#endif

#if QUILLBRAMBLE_VECTOR
    // The sums readPointer + position for which offset + sum, formed in double, lies
    // in 0 <= p < capacity, so that no wrap can change it: sum >= -offset keeps the
    // exact value, and with it the rounded one, at or above 0; sum <= (capacity - 1)
    // - offset, rounded down to a float, keeps it below capacity - 1/2.
    void setSumBounds (float offset, int capacity) noexcept
    {
        const auto highest = static_cast<double> (capacity - 1) - static_cast<double> (offset);
        auto high = static_cast<float> (highest);
        if (static_cast<double> (high) > highest)
            high = std::nextafter (high, -std::numeric_limits<float>::infinity());
        lowestSum.fill (-offset);
        highestSum.fill (high);
    }

    // Every head moved in a frame lies in 0 to span, and span <= reach, so every sum
    // lies in readPointer to readPointer + reach, rounded alike: when those bounds need
    // no wrap, no read does. One test for all heads and both channels. A span below 0
    // (the frame after a prepare that shrinks the ring under the read pointer) can
    // leave a head at the span, below the read pointer: its callers then take the
    // full test, the pair by a reach of infinity, the lanes by the span's sign.
    bool staysInRing (float readPointer, float reach) const noexcept
    {
        // The values are never NaN: the negated upper test compares against the bound in memory.
        return readPointer >= lowestSum[0] && ! (readPointer + reach > highestSum[0]);
    }

#endif

    alignas (16) std::array<float, 4> positions {};
    alignas (16) std::array<float, 4> speeds {};
    alignas (16) std::array<float, 4> weights {};
    alignas (16) std::array<float, 4> firstWeight {}; // head 0's weight in every lane, for the one-head read
    alignas (16) std::array<double, 2> offsetLanes {};
    double ringCapacity = 0.0;
#if QUILLBRAMBLE_VECTOR
    alignas (16) std::array<float, 4> lowestSum {};
    alignas (16) std::array<float, 4> highestSum {};
#endif
#if QUILLBRAMBLE_SSE2
    // Loaded: the compiler would rebuild these constants on every use.
    alignas (16) std::array<float, 4> ones { 1.0f, 1.0f, 1.0f, 1.0f };
    alignas (16) std::array<float, 4> zeros {};
#endif
};
} // namespace ostra
