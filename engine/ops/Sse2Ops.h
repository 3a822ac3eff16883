#pragma once

#include <emmintrin.h>

#include "engine/ops/QuadsAsHalves.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace ostra
{
// The engine's operations in SSE2, which every x86-64 machine has, for code built for
// `Isa` (Sse2Ops, or Avx2Ops, which replaces some): each instantiation is code of its
// own, so no function built for one instruction set is ever linked in for another.
//
// Every arithmetic operation is the IEEE single- or double-precision one, lane by lane,
// rounded to nearest; subnormals follow MXCSR, which the caller sets. minps and maxps
// give their second operand where either is NaN: the engine never hands them a NaN.
// A pair holds its left and right values in lanes 0 and 1; lanes 2 and 3 are spare.
struct Sse2Registers
{
    using PairPositions = __m128d;
    using PairSlots = __m128i;
};

template <class Isa>
struct Sse2Family : QuadsAsHalves<Isa, Sse2Registers>
{
    static constexpr float largest = std::numeric_limits<float>::max();

    using typename QuadsAsHalves<Isa, Sse2Registers>::QuadPositions;
    using typename QuadsAsHalves<Isa, Sse2Registers>::QuadSlots;
    using Pair = __m128;
    using Quad = __m128;
    using PairPositions = Sse2Registers::PairPositions;
    using PairSlots = Sse2Registers::PairSlots;

    // A pair at a slot and the pair at the next.
    struct PairAndNext
    {
        Pair at, next;
    };

    // clang-format off
    static Pair pair (float left, float right) noexcept  { return _mm_setr_ps (left, right, 0.0f, 0.0f); }
    static float left (Pair p) noexcept                  { return _mm_cvtss_f32 (p); }
    static float right (Pair p) noexcept                 { return _mm_cvtss_f32 (_mm_shuffle_ps (p, p, 1)); }

    // `value` in both lanes of a pair, 0 in the spare ones, so that the compiler keeps the
    // constant in memory, where instructions read it directly, instead of spreading one
    // float across a register on every use.
    static Pair constant (float value) noexcept          { return _mm_setr_ps (value, value, 0.0f, 0.0f); }
    static Pair splatPair (float value) noexcept         { return _mm_set1_ps (value); }
    static Quad splatQuad (float value) noexcept         { return _mm_set1_ps (value); }
    static Pair zeroPair() noexcept                      { return _mm_setzero_ps(); }
    static Quad zeroQuad() noexcept                      { return _mm_setzero_ps(); }

    // Sixteen aligned bytes: a kept pair and its spare lanes, or four floats.
    static Pair loadPair (const float* lanes) noexcept         { return _mm_load_ps (lanes); }
    static void storePair (float* lanes, Pair p) noexcept      { _mm_store_ps (lanes, p); }
    static Quad loadQuad (const float* lanes) noexcept         { return _mm_load_ps (lanes); }
    static void storeQuad (float* lanes, Quad q) noexcept      { _mm_store_ps (lanes, q); }

    // A frame whose channels lie in two arrays.
    static Pair loadFrame (const float* l, const float* r) noexcept  { return _mm_unpacklo_ps (_mm_load_ss (l), _mm_load_ss (r)); }
    static void storeFrame (Pair p, float* l, float* r) noexcept     { _mm_store_ss (l, p); _mm_store_ss (r, _mm_shuffle_ps (p, p, 1)); }

    // A frame of an interleaved array: left, then right. Stored as floats, which the
    // compiler merges into one store: a vector store may alias anything, and the ring's
    // address would then be loaded again on every frame.
    static void storeInterleaved (Pair p, float* frame) noexcept     { frame[0] = Isa::left (p); frame[1] = Isa::right (p); }

    static __m128 add (__m128 a, __m128 b) noexcept  { return _mm_add_ps (a, b); }
    static __m128 sub (__m128 a, __m128 b) noexcept  { return _mm_sub_ps (a, b); }
    static __m128 mul (__m128 a, __m128 b) noexcept  { return _mm_mul_ps (a, b); }
    static __m128 div (__m128 a, __m128 b) noexcept  { return _mm_div_ps (a, b); }
    // clang-format on

    // Within low to high, for values that are not NaN: min and max then agree with
    // comparing against both bounds, and ±0 and the infinities pass as they do there.
    static Pair clamp (Pair p, float low, float high) noexcept
    {
        return _mm_min_ps (_mm_max_ps (p, Isa::constant (low)), Isa::constant (high));
    }

    // NaN and the infinities become +0; every finite value, ±0 and subnormals included,
    // passes unchanged.
    static Pair finiteOrZero (Pair p) noexcept
    {
        const auto magnitude = _mm_andnot_ps (Isa::constant (-0.0f), p);
        return _mm_and_ps (p, _mm_cmple_ps (magnitude, Isa::constant (largest)));
    }

    static float firstLane (Quad q) noexcept { return _mm_cvtss_f32 (q); }
    static Quad withFirstLane (Quad q, float value) noexcept { return _mm_move_ss (q, _mm_set_ss (value)); }

    // Whether a lane among the first `count` has its sign bit set, or lies above `span`.
    template <int count>
    static bool anyLeaves (Quad t, Quad span) noexcept
    {
        return (_mm_movemask_ps (_mm_or_ps (t, _mm_cmplt_ps (span, t))) & activeLanes<count>) != 0;
    }

    // t < 0 ? span : t, then +0 where t > span.
    static Quad intoSpan (Quad t, Quad span) noexcept
    {
        const auto under = _mm_cmplt_ps (t, _mm_setzero_ps());
        const auto inSpan = _mm_or_ps (_mm_and_ps (under, span), _mm_andnot_ps (under, t));
        return _mm_andnot_ps (_mm_cmplt_ps (span, t), inSpan);
    }

    // Lanes from `count` on keep their previous values.
    template <int count>
    static Quad keepInactive (Quad moved, Quad previous) noexcept
    {
        if constexpr (count == 4)
            return moved;
        const auto active = _mm_castsi128_ps (_mm_cmplt_epi32 (_mm_setr_epi32 (0, 1, 2, 3), _mm_set1_epi32 (count)));
        return _mm_or_ps (_mm_and_ps (active, moved), _mm_andnot_ps (active, previous));
    }

    // Whether a lane among the first `count` of either set lies below `lowest` or above
    // `highest`; none of them is NaN.
    template <int count>
    static bool anyOutside (Quad a, Quad b, Quad lowest, Quad highest) noexcept
    {
        const auto outside = _mm_or_ps (_mm_cmplt_ps (_mm_min_ps (a, b), lowest), _mm_cmplt_ps (highest, _mm_max_ps (a, b)));
        return (_mm_movemask_ps (outside) & activeLanes<count>) != 0;
    }

    // Lanes 0 and 1 interleaved (a0, b0, a1, b1), lanes 2 and 3 likewise; a quad's first
    // two lanes and its last two as a pair.
    // clang-format off
    static Quad interleaveLow (Quad a, Quad b) noexcept   { return _mm_unpacklo_ps (a, b); }
    static Quad interleaveHigh (Quad a, Quad b) noexcept  { return _mm_unpackhi_ps (a, b); }
    static Pair lowPair (Quad q) noexcept                 { return q; }
    static Pair highPair (Quad q) noexcept                { return _mm_movehl_ps (q, q); }
    // Lanes 0 and 2 of a, then of b; lanes 1 and 3 of a, then of b.
    static Quad evens (Quad a, Quad b) noexcept           { return _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)); }
    static Quad odds (Quad a, Quad b) noexcept            { return _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)); }
    // clang-format on

    // One head's ring positions, offset + (readPointer + head) for its left and its right
    // read: the inner sums in single precision, the outer in double.
    static PairPositions pairPositions (const double* offsets, float readPointer, float forLeft, float forRight) noexcept
    {
        return _mm_add_pd (_mm_load_pd (offsets), _mm_unpacklo_pd (_mm_set_sd (static_cast<double> (readPointer + forLeft)),
                                                                   _mm_set_sd (static_cast<double> (readPointer + forRight))));
    }

    template <class Wrap>
    static PairPositions wrapPair (PairPositions p, Wrap wrap) noexcept
    {
        return _mm_setr_pd (wrap (_mm_cvtsd_f64 (p)), wrap (_mm_cvtsd_f64 (_mm_unpackhi_pd (p, p))));
    }

    // One wrap's step, without a test: less the capacity where p >= capacity, plus it
    // where p < 0. Each lane not stepped loses +0, which leaves every value as it was.
    static PairPositions passEnd (PairPositions p, const double* capacity) noexcept
    {
        const auto c = _mm_load_pd (capacity);
        return _mm_sub_pd (p, _mm_and_pd (_mm_cmpge_pd (p, c), c));
    }

    static PairPositions passStart (PairPositions p, const double* negativeCapacity) noexcept
    {
        return _mm_sub_pd (p, _mm_and_pd (_mm_cmplt_pd (p, _mm_setzero_pd()), _mm_load_pd (negativeCapacity)));
    }

    using QuadsAsHalves<Isa, Sse2Registers>::passEnd;
    using QuadsAsHalves<Isa, Sse2Registers>::passStart;

    // Truncated toward zero, as static_cast<int>; the positions lie in the ring.
    static PairSlots slotsOfPair (PairPositions p) noexcept { return _mm_cvttpd_epi32 (p); }

    // p - slot, rounded to single precision.
    static Pair fractionOfPair (PairPositions p, PairSlots slots) noexcept { return _mm_cvtpd_ps (_mm_sub_pd (p, _mm_cvtepi32_pd (slots))); }

    // The frames at lane `lane`'s slot and the next one: left, right, left, right.
    template <int lane>
    static Quad framesOfPair (const float* frames, PairSlots slots) noexcept
    {
        return _mm_loadu_ps (frames + 2 * static_cast<std::size_t> (slotIn<lane> (slots)));
    }

    // From the frames at the left read's slot and at the right read's: the left value at
    // the one and the right value at the other, then the same at the next slots.
    static PairAndNext leftAndRight (Quad leftFrames, Quad rightFrames) noexcept
    {
        const auto slots = _mm_shuffle_ps (leftFrames, rightFrames, _MM_SHUFFLE (3, 1, 2, 0)); // left at i, i + 1, right at j, j + 1
        return { _mm_shuffle_ps (slots, slots, _MM_SHUFFLE (3, 1, 2, 0)), _mm_shuffle_ps (slots, slots, _MM_SHUFFLE (2, 0, 3, 1)) };
    }

    // The first `count` lanes of `sums` offset in double precision; the others 0.
    static constexpr int formedFor (int count) { return count; }

    template <int count>
    static QuadPositions quadPositions (const double* offsets, Quad sums) noexcept
    {
        const auto offset = _mm_load_pd (offsets);
        QuadPositions p { _mm_add_pd (offset, _mm_cvtps_pd (sums)), _mm_add_pd (offset, _mm_cvtps_pd (_mm_movehl_ps (sums, sums))) };
        if constexpr (count < 4)
            p.high = _mm_and_pd (p.high, _mm_castsi128_pd (_mm_set_epi64x (0, count > 2 ? -1 : 0)));
        return p;
    }

    template <int count>
    static QuadSlots slotsOf (QuadPositions p) noexcept
    {
        return { _mm_cvttpd_epi32 (p.low), _mm_cvttpd_epi32 (p.high) };
    }

    template <int count>
    static Quad fractionOf (QuadPositions p, QuadSlots slots) noexcept
    {
        return _mm_movelh_ps (fractionOfPair (p.low, slots.low), fractionOfPair (p.high, slots.high));
    }

private:
    // The bits of the lanes of heads 0 to count - 1 in a mask of four lanes.
    template <int count>
    static constexpr int activeLanes = (1 << count) - 1;

    // A slot is never negative, so it widens to an address without a sign extension.
    template <int lane>
    static std::uint32_t slotIn (__m128i slots) noexcept
    {
        return static_cast<std::uint32_t> (_mm_cvtsi128_si32 (lane == 0 ? slots : _mm_shuffle_epi32 (slots, lane)));
    }

    friend Isa;
};

struct Sse2Ops : Sse2Family<Sse2Ops>
{
    // The whole samples of a window, as a conversion to int and back.
    static float wholeSamples (float x) noexcept { return static_cast<float> (static_cast<int> (x)); }
    static float wholeSamplesOfAtLeastZero (float x) noexcept { return wholeSamples (x); }
};
} // namespace ostra
