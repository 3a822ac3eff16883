#pragma once

#include "engine/Simd.h"

#include <array>
#include <cmath>
#include <limits>

namespace ostra
{
// A left and a right value, computed on together. Every operation is the same IEEE
// single-precision operation on each channel, so the result does not depend on
// whether it runs in one vector register or one channel at a time.
class Stereo
{
    static constexpr float largest = std::numeric_limits<float>::max();

public:
    Stereo() noexcept : Stereo (0.0f) {}
    explicit Stereo (float both) noexcept : Stereo (both, both) {}

#if QUILLBRAMBLE_SSE2
    Stereo (float left, float right) noexcept : lanes (_mm_setr_ps (left, right, 0.0f, 0.0f))
    {}

    float left() const noexcept { return _mm_cvtss_f32 (lanes); }
    float right() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (lanes, lanes, 1)); }

    explicit Stereo (__m128 v) noexcept : lanes (v) {}

    // A frame whose channels lie in two arrays.
    static Stereo load (const float* left, const float* right) noexcept
    {
        return Stereo (_mm_unpacklo_ps (_mm_load_ss (left), _mm_load_ss (right)));
    }

    void store (float* left, float* right) const noexcept
    {
        _mm_store_ss (left, lanes);
        _mm_store_ss (right, _mm_shuffle_ps (lanes, lanes, 1));
    }

    // clang-format off
    friend Stereo operator+ (Stereo a, Stereo b) noexcept  { return Stereo (_mm_add_ps (a.lanes, b.lanes)); }
    friend Stereo operator- (Stereo a, Stereo b) noexcept  { return Stereo (_mm_sub_ps (a.lanes, b.lanes)); }
    friend Stereo operator* (Stereo a, Stereo b) noexcept  { return Stereo (_mm_mul_ps (a.lanes, b.lanes)); }
    friend Stereo operator/ (Stereo a, Stereo b) noexcept  { return Stereo (_mm_div_ps (a.lanes, b.lanes)); }
    // clang-format on

    // Clipped to -1..1. Only for values known not to be NaN: min and max then agree
    // with comparing against both bounds.
    Stereo clipped() const noexcept
    {
        return Stereo (_mm_min_ps (_mm_max_ps (lanes, constant (-1.0f)), constant (1.0f)));
    }

    // Held within the largest finite floats: an infinity becomes the nearest.
    Stereo bounded() const noexcept
    {
        return Stereo (_mm_min_ps (_mm_max_ps (lanes, constant (-largest)), constant (largest)));
    }

    // NaN and the infinities become 0.
    Stereo finiteOrZero() const noexcept
    {
        const auto magnitude = _mm_andnot_ps (constant (-0.0f), lanes);
        return Stereo (_mm_and_ps (lanes, _mm_cmple_ps (magnitude, constant (std::numeric_limits<float>::max()))));
    }

    // `value` in both channel lanes. The spare lanes hold 0 so that the compiler keeps
    // the constant in memory, where instructions read it directly, instead of
    // spreading one float across a register on every use.
    static __m128 constant (float value) noexcept { return _mm_setr_ps (value, value, 0.0f, 0.0f); }

private:
    __m128 lanes;
#elif QUILLBRAMBLE_NEON
    Stereo (float left, float right) noexcept : lanes (vset_lane_f32 (right, vdup_n_f32 (left), 1))
    {}

    float left() const noexcept { return vget_lane_f32 (lanes, 0); }
    float right() const noexcept { return vget_lane_f32 (lanes, 1); }

    explicit Stereo (float32x2_t v) noexcept : lanes (v) {}
    float32x2_t vector() const noexcept { return lanes; }

    // A frame whose channels lie in two arrays.
    static Stereo load (const float* left, const float* right) noexcept
    {
        return Stereo (vld1_lane_f32 (right, vld1_dup_f32 (left), 1));
    }

    void store (float* left, float* right) const noexcept
    {
        vst1_lane_f32 (left, lanes, 0);
        vst1_lane_f32 (right, lanes, 1);
    }

    // clang-format off
    friend Stereo operator+ (Stereo a, Stereo b) noexcept  { return Stereo (vadd_f32 (a.lanes, b.lanes)); }
    friend Stereo operator- (Stereo a, Stereo b) noexcept  { return Stereo (vsub_f32 (a.lanes, b.lanes)); }
    friend Stereo operator* (Stereo a, Stereo b) noexcept  { return Stereo (vmul_f32 (a.lanes, b.lanes)); }
    friend Stereo operator/ (Stereo a, Stereo b) noexcept  { return Stereo (vdiv_f32 (a.lanes, b.lanes)); }
    // clang-format on

    // Clipped to -1..1. FMAX and FMIN (not FMAXNM and FMINNM, which would drop a NaN)
    // give the comparisons' result for every value: a signed zero lies strictly
    // between the bounds and passes unchanged, and a NaN passes too, as through
    // neither comparison.
    Stereo clipped() const noexcept
    {
        return Stereo (vmin_f32 (vmax_f32 (lanes, vdup_n_f32 (-1.0f)), vdup_n_f32 (1.0f)));
    }

    // Held within the largest finite floats: an infinity becomes the nearest.
    Stereo bounded() const noexcept
    {
        return Stereo (vmin_f32 (vmax_f32 (lanes, vdup_n_f32 (-largest)), vdup_n_f32 (largest)));
    }

    // NaN and the infinities become 0: |x| <= the largest float by one absolute compare.
    Stereo finiteOrZero() const noexcept
    {
        const auto finite = vcale_f32 (lanes, vdup_n_f32 (std::numeric_limits<float>::max()));
        return Stereo (vreinterpret_f32_u32 (vand_u32 (finite, vreinterpret_u32_f32 (lanes))));
    }

private:
    float32x2_t lanes;
#else
    Stereo (float left, float right) noexcept : values { left, right }
    {}

    // clang-format off
    float left() const noexcept                     { return values[0]; }
    float right() const noexcept                    { return values[1]; }

    static Stereo load (const float* left, const float* right) noexcept  { return { *left, *right }; }
    void store (float* left, float* right) const noexcept                { *left = values[0]; *right = values[1]; }

    friend Stereo operator+ (Stereo a, Stereo b) noexcept  { return { a.values[0] + b.values[0], a.values[1] + b.values[1] }; }
    friend Stereo operator- (Stereo a, Stereo b) noexcept  { return { a.values[0] - b.values[0], a.values[1] - b.values[1] }; }
    friend Stereo operator* (Stereo a, Stereo b) noexcept  { return { a.values[0] * b.values[0], a.values[1] * b.values[1] }; }
    friend Stereo operator/ (Stereo a, Stereo b) noexcept  { return { a.values[0] / b.values[0], a.values[1] / b.values[1] }; }

    Stereo clipped() const noexcept        { return { clip (values[0]), clip (values[1]) }; }
    Stereo bounded() const noexcept        { return { bound (values[0]), bound (values[1]) }; }
    Stereo finiteOrZero() const noexcept   { return { std::isfinite (values[0]) ? values[0] : 0.0f, std::isfinite (values[1]) ? values[1] : 0.0f }; }
    // clang-format on

private:
    static float clip (float x) noexcept { return x <= -1.0f ? -1.0f : (x >= 1.0f ? 1.0f : x); }
    static float bound (float x) noexcept { return x < -largest ? -largest : (x > largest ? largest : x); }
    std::array<float, 2> values;
#endif
};
} // namespace ostra
