#pragma once

#include <arm_neon.h>

#include "engine/ops/QuadsAsHalves.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace ostra
{
// The engine's operations in Advanced SIMD (NEON), which every 64-bit Arm machine has:
// pairs in two-float registers, quads in four-float ones, positions in two-double ones.
//
// Every arithmetic operation is the IEEE single- or double-precision one, lane by lane,
// rounded to nearest; AArch64's vector arithmetic follows the same FPCR as its scalar
// arithmetic (flush-to-zero included), so the two cannot part on subnormals. FMAX and
// FMIN pass a NaN on (the engine never hands them one); a signed zero lies strictly
// between the bounds it is clamped to and passes unchanged. float to double and int to
// double are exact, double to int truncates toward zero (FCVTZS, as static_cast<int>;
// a position lies in the ring, well inside an int), double to float rounds to nearest
// (FCVTN, as static_cast<float>).
struct NeonRegisters
{
    using PairPositions = float64x2_t;
    using PairSlots = int64x2_t;
};

struct NeonOps : QuadsAsHalves<NeonOps, NeonRegisters>
{
    using Pair = float32x2_t;
    using Quad = float32x4_t;
    using PairPositions = NeonRegisters::PairPositions;
    using PairSlots = NeonRegisters::PairSlots;

    // clang-format off
    static Pair pair (float l, float r) noexcept              { return vset_lane_f32 (r, vdup_n_f32 (l), 1); }
    static float left (Pair p) noexcept                       { return vget_lane_f32 (p, 0); }
    static float right (Pair p) noexcept                      { return vget_lane_f32 (p, 1); }
    static Pair constant (float value) noexcept               { return vdup_n_f32 (value); }
    static Pair splatPair (float value) noexcept              { return vdup_n_f32 (value); }
    static Quad splatQuad (float value) noexcept              { return vdupq_n_f32 (value); }
    static Pair zeroPair() noexcept                           { return vdup_n_f32 (0.0f); }
    static Quad zeroQuad() noexcept                           { return vdupq_n_f32 (0.0f); }

    static Pair loadPair (const float* lanes) noexcept         { return vld1_f32 (lanes); }
    static void storePair (float* lanes, Pair p) noexcept      { vst1_f32 (lanes, p); }
    static Quad loadQuad (const float* lanes) noexcept         { return vld1q_f32 (lanes); }
    static void storeQuad (float* lanes, Quad q) noexcept      { vst1q_f32 (lanes, q); }
    static Pair loadFrame (const float* l, const float* r) noexcept  { return vld1_lane_f32 (r, vld1_dup_f32 (l), 1); }
    static void storeFrame (Pair p, float* l, float* r) noexcept     { vst1_lane_f32 (l, p, 0); vst1_lane_f32 (r, p, 1); }
    // As floats, which the compiler merges into one store: a vector store may alias
    // anything, and the ring's address would then be loaded again on every frame.
    static void storeInterleaved (Pair p, float* frame) noexcept     { frame[0] = left (p); frame[1] = right (p); }

    static Pair add (Pair a, Pair b) noexcept  { return vadd_f32 (a, b); }
    static Pair sub (Pair a, Pair b) noexcept  { return vsub_f32 (a, b); }
    static Pair mul (Pair a, Pair b) noexcept  { return vmul_f32 (a, b); }
    static Pair div (Pair a, Pair b) noexcept  { return vdiv_f32 (a, b); }
    static Quad add (Quad a, Quad b) noexcept  { return vaddq_f32 (a, b); }
    static Quad sub (Quad a, Quad b) noexcept  { return vsubq_f32 (a, b); }
    static Quad mul (Quad a, Quad b) noexcept  { return vmulq_f32 (a, b); }
    // clang-format on

    static Pair clamp (Pair p, float low, float high) noexcept { return vmin_f32 (vmax_f32 (p, vdup_n_f32 (low)), vdup_n_f32 (high)); }

    // NaN and the infinities become +0: |x| <= the largest float by one absolute compare.
    static Pair finiteOrZero (Pair p) noexcept
    {
        const auto finite = vcale_f32 (p, vdup_n_f32 (std::numeric_limits<float>::max()));
        return vreinterpret_f32_u32 (vand_u32 (finite, vreinterpret_u32_f32 (p)));
    }

    static float firstLane (Quad q) noexcept { return vgetq_lane_f32 (q, 0); }
    static Quad withFirstLane (Quad q, float value) noexcept { return vsetq_lane_f32 (value, q, 0); }

    // Whether a lane among the first `count` has its sign bit set, or lies above `span`.
    template <int count>
    static bool anyLeaves (Quad t, Quad span) noexcept
    {
        const auto leaves = active<count> (vorrq_u32 (vreinterpretq_u32_f32 (t), vcgtq_f32 (t, span)));
        return vmaxvq_u32 (vshrq_n_u32 (leaves, 31)) != 0;
    }

    // t < 0 ? span : t, then +0 where t > span.
    static Quad intoSpan (Quad t, Quad span) noexcept
    {
        const auto inSpan = vbslq_f32 (vcltzq_f32 (t), span, t);
        return vreinterpretq_f32_u32 (vbicq_u32 (vreinterpretq_u32_f32 (inSpan), vcgtq_f32 (t, span)));
    }

    template <int count>
    static Quad keepInactive (Quad moved, Quad previous) noexcept
    {
        if constexpr (count == 4)
            return moved;
        else
            return vbslq_f32 (activeLanes<count>(), moved, previous);
    }

    template <int count>
    static bool anyOutside (Quad a, Quad b, Quad lowest, Quad highest) noexcept
    {
        const auto outside = vorrq_u32 (vcltq_f32 (vminq_f32 (a, b), lowest), vcltq_f32 (highest, vmaxq_f32 (a, b)));
        return vmaxvq_u32 (active<count> (outside)) != 0;
    }

    // clang-format off
    static Quad interleaveLow (Quad a, Quad b) noexcept   { return vzip1q_f32 (a, b); }
    static Quad interleaveHigh (Quad a, Quad b) noexcept  { return vzip2q_f32 (a, b); }
    static Pair lowPair (Quad q) noexcept                 { return vget_low_f32 (q); }
    static Pair highPair (Quad q) noexcept                { return vget_high_f32 (q); }
    static Quad evens (Quad a, Quad b) noexcept           { return vuzp1q_f32 (a, b); }
    static Quad odds (Quad a, Quad b) noexcept            { return vuzp2q_f32 (a, b); }
    // clang-format on

    static PairPositions pairPositions (const double* offsets, float readPointer, float forLeft, float forRight) noexcept
    {
        const auto sums = vadd_f32 (vdup_n_f32 (readPointer), vset_lane_f32 (forRight, vdup_n_f32 (forLeft), 1));
        return vaddq_f64 (vld1q_f64 (offsets), vcvt_f64_f32 (sums));
    }

    template <class Wrap>
    static PairPositions wrapPair (PairPositions p, Wrap wrap) noexcept
    {
        return vsetq_lane_f64 (wrap (vgetq_lane_f64 (p, 1)), vdupq_n_f64 (wrap (vgetq_lane_f64 (p, 0))), 1);
    }

    static PairSlots slotsOfPair (PairPositions p) noexcept { return vcvtq_s64_f64 (p); }
    static Pair fractionOfPair (PairPositions p, PairSlots slots) noexcept { return vcvt_f32_f64 (vsubq_f64 (p, vcvtq_f64_s64 (slots))); }

    template <int lane>
    static Quad framesOfPair (const float* frames, PairSlots slots) noexcept
    {
        return framesAt (frames, offsetIn<lane> (slots));
    }

    // A pair at a slot and the pair at the next.
    struct PairAndNext
    {
        Pair at, next;
    };

    // Left at i, right at j, left at i + 1, right at j + 1: the left lanes of the frames
    // at i, the right lanes of those at j.
    static PairAndNext leftAndRight (Quad leftFrames, Quad rightFrames) noexcept
    {
        const auto slots = vbslq_f32 (vreinterpretq_u32_u64 (vdupq_n_u64 (0xffffffffu)), leftFrames, rightFrames);
        return { vget_low_f32 (slots), vget_high_f32 (slots) };
    }

    // One wrap's step, without a test: less the capacity where p >= capacity, plus it
    // where p < 0. Each lane not stepped loses +0, which leaves every value as it was.
    static PairPositions passEnd (PairPositions p, const double* capacity) noexcept
    {
        const auto c = vld1q_f64 (capacity);
        return vsubq_f64 (p, vreinterpretq_f64_u64 (vandq_u64 (vcgeq_f64 (p, c), vreinterpretq_u64_f64 (c))));
    }

    static PairPositions passStart (PairPositions p, const double* negativeCapacity) noexcept
    {
        return vsubq_f64 (p, vreinterpretq_f64_u64 (vandq_u64 (vcltzq_f64 (p), vreinterpretq_u64_f64 (vld1q_f64 (negativeCapacity)))));
    }

    using QuadsAsHalves<NeonOps, NeonRegisters>::passEnd;
    using QuadsAsHalves<NeonOps, NeonRegisters>::passStart;

    // Only the active heads' positions are formed; the others are 0 (and never read).
    static constexpr int formedFor (int count) { return count; }

    template <int count>
    static QuadPositions quadPositions (const double* offsets, Quad sums) noexcept
    {
        const auto offset = vld1q_f64 (offsets);
        QuadPositions p { vaddq_f64 (offset, vcvt_f64_f32 (vget_low_f32 (sums))), vdupq_n_f64 (0.0) };
        if constexpr (count > 2)
            p.high = vaddq_f64 (offset, vcvt_high_f64_f32 (sums));
        if constexpr (count == 3)
            p.high = vsetq_lane_f64 (0.0, p.high, 1);
        return p;
    }

    template <int count>
    static QuadSlots slotsOf (QuadPositions p) noexcept
    {
        return { vcvtq_s64_f64 (p.low), count > 2 ? vcvtq_s64_f64 (p.high) : vdupq_n_s64 (0) };
    }

    template <int count>
    static Quad fractionOf (QuadPositions p, QuadSlots slots) noexcept
    {
        const auto low = fractionOfPair (p.low, slots.low);
        if constexpr (count > 2)
            return vcvt_high_f32_f64 (low, vsubq_f64 (p.high, vcvtq_f64_s64 (slots.high)));
        else
            return vcombine_f32 (low, vdup_n_f32 (0.0f));
    }

    static float wholeSamples (float x) noexcept { return static_cast<float> (static_cast<int> (x)); }
    static float wholeSamplesOfAtLeastZero (float x) noexcept { return wholeSamples (x); }

private:
    // All ones in the lanes of heads 0 to count - 1.
    template <int count>
    static uint32x4_t activeLanes() noexcept
    {
        static constexpr std::array<std::uint32_t, 4> lane { 0, 1, 2, 3 };
        return vcltq_u32 (vld1q_u32 (lane.data()), vdupq_n_u32 (count));
    }

    template <int count>
    static uint32x4_t active (uint32x4_t mask) noexcept
    {
        if constexpr (count < 4)
            return vandq_u32 (mask, activeLanes<count>());
        else
            return mask;
    }

    // The frames at a slot and the next one, `bytes` into the ring: left, right, left, right.
    static Quad framesAt (const float* frames, std::size_t bytes) noexcept
    {
        return vld1q_f32 (reinterpret_cast<const float*> (reinterpret_cast<const char*> (frames) + bytes));
    }

    // The slot in lane 0 or 1 of `slots` (never negative) as a frame's offset in bytes:
    // both lanes are scaled by one shift, which the compiler shares between them.
    template <int lane>
    static std::size_t offsetIn (int64x2_t slots) noexcept
    {
        return static_cast<std::size_t> (vgetq_lane_s64 (vshlq_n_s64 (slots, 3), lane));
    }
};
} // namespace ostra
