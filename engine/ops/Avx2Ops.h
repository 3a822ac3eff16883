#pragma once

#include "engine/ops/Sse2Ops.h"

#include <immintrin.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace ostra
{
// The SSE2 operations in their three-operand AVX form, with those that AVX2 does in
// fewer instructions replaced: four positions in one register, blends, truncation in
// place. Only code compiled for AVX2 includes this file. Fused multiply-adds stay out:
// AVX2 does not bring them, and the build forbids contraction.
struct Avx2Ops : Sse2Family<Avx2Ops>
{
    using QuadPositions = __m256d;
    using QuadSlots = __m128i;

    // The whole samples of a window, as a conversion to int and back: truncated in place
    // (one SSE4.1 instruction), except below 0, where that would give -0 for (-1, 0).
    static float wholeSamples (float x) noexcept
    {
        const auto whole = truncated (x);
        if (bitsOf (whole) >> 31 == 0) [[likely]]
            return whole;
        return static_cast<float> (static_cast<int> (x));
    }

    static float wholeSamplesOfAtLeastZero (float x) noexcept { return truncated (x); }

    template <int count>
    static Quad keepInactive (Quad moved, Quad previous) noexcept
    {
        return _mm_blend_ps (moved, previous, 0b1111 & ~((1 << count) - 1));
    }

    // One blend gives left at i, right at j, left at i + 1, right at j + 1.
    static PairAndNext leftAndRight (Quad leftFrames, Quad rightFrames) noexcept
    {
        const auto slots = _mm_blend_ps (leftFrames, rightFrames, 0b1010);
        return { slots, _mm_movehl_ps (slots, slots) };
    }

    // All four are formed, whatever the count: an inactive head's moved position lies
    // in the span as an active one's does, so the range tests, which then take it in,
    // keep its read in the ring too. It costs nothing in one register and spares the mask.
    static constexpr int formedFor (int) { return 4; }

    template <int count>
    static QuadPositions quadPositions (const double* offsets, Quad sums) noexcept
    {
        auto p = _mm256_add_pd (_mm256_set1_pd (offsets[0]), _mm256_cvtps_pd (sums));
        if constexpr (count < 4)
            p = _mm256_and_pd (p, _mm256_castsi256_pd (_mm256_setr_epi64x (-1, -1, count > 2 ? -1 : 0, 0)));
        return p;
    }

    template <class Wrap>
    static QuadPositions wrapQuad (QuadPositions lanes, Wrap wrap) noexcept
    {
        alignas (32) std::array<double, 4> p;
        _mm256_store_pd (p.data(), lanes);
        for (auto& position : p)
            position = wrap (position);
        return _mm256_load_pd (p.data());
    }

    // The one wrap step of four positions, as the pair's.
    static QuadPositions passEnd (QuadPositions p, const double* capacity) noexcept
    {
        const auto c = _mm256_broadcast_sd (capacity);
        return _mm256_sub_pd (p, _mm256_and_pd (_mm256_cmp_pd (p, c, _CMP_GE_OQ), c));
    }

    static QuadPositions passStart (QuadPositions p, const double* negativeCapacity) noexcept
    {
        return _mm256_sub_pd (p, _mm256_and_pd (_mm256_cmp_pd (p, _mm256_setzero_pd(), _CMP_LT_OQ), _mm256_broadcast_sd (negativeCapacity)));
    }

    using Sse2Family<Avx2Ops>::passEnd;
    using Sse2Family<Avx2Ops>::passStart;

    template <int count>
    static QuadSlots slotsOf (QuadPositions p) noexcept
    {
        return _mm256_cvttpd_epi32 (p);
    }

    template <int count>
    static Quad fractionOf (QuadPositions p, QuadSlots slots) noexcept
    {
        return _mm256_cvtpd_ps (_mm256_sub_pd (p, _mm256_cvtepi32_pd (slots)));
    }

    template <int lane>
    static Quad framesOf (const float* frames, QuadSlots slots) noexcept
    {
        return _mm_loadu_ps (frames + 2 * static_cast<std::size_t> (static_cast<std::uint32_t> (_mm_extract_epi32 (slots, lane))));
    }

private:
    // std::trunc's result, by the compiler's builtin (one SSE4.1 instruction here), which
    // is never a function of its own: a copy of std::trunc built here could be the one the
    // linker keeps for code built without AVX.
    static float truncated (float x) noexcept { return __builtin_truncf (x); }

    static std::uint32_t bitsOf (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }
};
} // namespace ostra
