#pragma once

#include "engine/StereoLanes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace ostra::edge
{
// The values where vector instructions part from the comparisons: signed zeros,
// subnormals, the bounds, the largest floats; then the infinities (which the feedback's
// overflow gives the clip and the bound) and NaN, which only finiteOrZero is given.
inline constexpr std::size_t finiteCount = 18;
inline constexpr std::array<float, finiteCount + 4> values {
    0.0f, -0.0f, 1.0f, -1.0f, 1.5f, -1.5f, 0.999999f, -0.999999f, 1.0000001f, -1.0000001f,
    std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
    std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(), 1.0e-38f, -3.0e-39f, 0.25f, -7.0f,
    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()
};

using Bits = std::array<std::uint32_t, 2>;

// Each operation's result, as bits, for (x, y) against (y, x) over every pair of finite
// values, and for (x, -x) over every value.
struct Results
{
    std::array<Bits, finiteCount * finiteCount> sum, difference, product, quotient;
    std::array<Bits, values.size()> clipped, bounded, finiteOrZero, loadedAndStored;
};

// Written for plain arrays alone, and a template on the operations throughout, so that a
// unit built for another instruction set shares no code with the rest of the tests.
template <class Ops>
struct Computed
{
    static std::uint32_t bitsOf (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    static Bits bitsOf (StereoLanes<Ops> s) noexcept { return { bitsOf (s.left()), bitsOf (s.right()) }; }

    static void into (Results& r) noexcept
    {
        using S = StereoLanes<Ops>;
        for (std::size_t i = 0; i < finiteCount; ++i)
            for (std::size_t j = 0; j < finiteCount; ++j)
            {
                const S a (values[i], values[j]), b (values[j], values[i]);
                const auto k = i * finiteCount + j;
                r.sum[k] = bitsOf (a + b);
                r.difference[k] = bitsOf (a - b);
                r.product[k] = bitsOf (a * b);
                r.quotient[k] = bitsOf (a / b);
            }

        for (std::size_t i = 0; i < values.size(); ++i)
        {
            const auto x = values[i];
            const S a (x, -x);
            r.finiteOrZero[i] = bitsOf (a.finiteOrZero());
            if (x == x)
            {
                r.clipped[i] = bitsOf (a.clipped());
                r.bounded[i] = bitsOf (a.bounded());
            }
            float left = 0.0f, right = 0.0f;
            const float in[2] = { x, -x };
            S::load (&in[0], &in[1]).store (&left, &right);
            r.loadedAndStored[i] = { bitsOf (left), bitsOf (right) };
        }
    }
};

// The same results from the AVX2 operations, computed in a unit built for AVX2; only
// where the machine has it.
void computeWithAvx2 (Results&) noexcept;
} // namespace ostra::edge
