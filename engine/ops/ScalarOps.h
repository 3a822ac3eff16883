#pragma once

#include "engine/Compiler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace ostra
{
// The engine's operations one value at a time, for every machine: the reference the
// vector forms are held to. Each is inlined into the kernel, as an intrinsic would be. Each is the plain C++ operation on each lane, which the
// build keeps IEEE single or double precision, rounded to nearest, with subnormals as
// the floating-point mode the caller set has them.
struct ScalarOps
{
    using Pair = std::array<float, 2>;
    using Quad = std::array<float, 4>;
    using PairPositions = std::array<double, 2>;
    using PairSlots = std::array<int, 2>;
    using QuadPositions = std::array<double, 4>;
    using QuadSlots = std::array<int, 4>;

    // A pair at a slot and the pair at the next.
    struct PairAndNext
    {
        Pair at, next;
    };

    QUILLBRAMBLE_ALWAYS_INLINE static Pair pair (float left, float right) noexcept { return { left, right }; }
    QUILLBRAMBLE_ALWAYS_INLINE static float left (Pair p) noexcept { return p[0]; }
    QUILLBRAMBLE_ALWAYS_INLINE static float right (Pair p) noexcept { return p[1]; }
    QUILLBRAMBLE_ALWAYS_INLINE static Pair constant (float value) noexcept { return { value, value }; }
    QUILLBRAMBLE_ALWAYS_INLINE static Pair splatPair (float value) noexcept { return { value, value }; }
    QUILLBRAMBLE_ALWAYS_INLINE static Quad splatQuad (float value) noexcept { return { value, value, value, value }; }
    QUILLBRAMBLE_ALWAYS_INLINE static Pair zeroPair() noexcept { return {}; }
    QUILLBRAMBLE_ALWAYS_INLINE static Quad zeroQuad() noexcept { return {}; }

    QUILLBRAMBLE_ALWAYS_INLINE static Pair loadPair (const float* lanes) noexcept { return { lanes[0], lanes[1] }; }
    QUILLBRAMBLE_ALWAYS_INLINE static void storePair (float* lanes, Pair p) noexcept { std::memcpy (lanes, p.data(), sizeof p); }
    QUILLBRAMBLE_ALWAYS_INLINE static Quad loadQuad (const float* lanes) noexcept { return { lanes[0], lanes[1], lanes[2], lanes[3] }; }
    QUILLBRAMBLE_ALWAYS_INLINE static void storeQuad (float* lanes, Quad q) noexcept { std::memcpy (lanes, q.data(), sizeof q); }
    QUILLBRAMBLE_ALWAYS_INLINE static Pair loadFrame (const float* l, const float* r) noexcept { return { *l, *r }; }
    QUILLBRAMBLE_ALWAYS_INLINE static void storeFrame (Pair p, float* l, float* r) noexcept { *l = p[0], *r = p[1]; }
    QUILLBRAMBLE_ALWAYS_INLINE static void storeInterleaved (Pair p, float* frame) noexcept { storePair (frame, p); }

    template <class Lanes>
    QUILLBRAMBLE_ALWAYS_INLINE static Lanes add (Lanes a, Lanes b) noexcept
    {
        return each (a, b, [] (auto x, auto y) { return x + y; });
    }
    template <class Lanes>
    QUILLBRAMBLE_ALWAYS_INLINE static Lanes sub (Lanes a, Lanes b) noexcept
    {
        return each (a, b, [] (auto x, auto y) { return x - y; });
    }
    template <class Lanes>
    QUILLBRAMBLE_ALWAYS_INLINE static Lanes mul (Lanes a, Lanes b) noexcept
    {
        return each (a, b, [] (auto x, auto y) { return x * y; });
    }
    template <class Lanes>
    QUILLBRAMBLE_ALWAYS_INLINE static Lanes div (Lanes a, Lanes b) noexcept
    {
        return each (a, b, [] (auto x, auto y) { return x / y; });
    }

    // Within low to high: ±0 and the infinities compare as their values, and a NaN
    // passes unchanged, as through neither comparison (the engine never hands it one).
    QUILLBRAMBLE_ALWAYS_INLINE static Pair clamp (Pair p, float low, float high) noexcept
    {
        return each (p, p, [low, high] (float x, float) { return x < low ? low : (x > high ? high : x); });
    }

    // NaN and the infinities become +0; every finite value passes unchanged.
    QUILLBRAMBLE_ALWAYS_INLINE static Pair finiteOrZero (Pair p) noexcept
    {
        return each (p, p, [] (float x, float) { return std::isfinite (x) ? x : 0.0f; });
    }

    QUILLBRAMBLE_ALWAYS_INLINE static float firstLane (Quad q) noexcept { return q[0]; }
    QUILLBRAMBLE_ALWAYS_INLINE static Quad withFirstLane (Quad q, float value) noexcept { return q[0] = value, q; }

    // Whether a lane among the first `count` has its sign bit set, or lies above `span`.
    template <int count>
    QUILLBRAMBLE_ALWAYS_INLINE static bool anyLeaves (Quad t, Quad span) noexcept
    {
        for (std::size_t k = 0; k < count; ++k)
            if (std::signbit (t[k]) || span[k] < t[k])
                return true;
        return false;
    }

    // t < 0 ? span : t, then +0 where t > span.
    QUILLBRAMBLE_ALWAYS_INLINE static Quad intoSpan (Quad t, Quad span) noexcept
    {
        return each (t, span, [] (float x, float s) { return s < x ? 0.0f : (x < 0.0f ? s : x); });
    }

    template <int count>
    QUILLBRAMBLE_ALWAYS_INLINE static Quad keepInactive (Quad moved, Quad previous) noexcept
    {
        for (std::size_t k = count; k < 4; ++k)
            moved[k] = previous[k];
        return moved;
    }

    template <int count>
    QUILLBRAMBLE_ALWAYS_INLINE static bool anyOutside (Quad a, Quad b, Quad lowest, Quad highest) noexcept
    {
        for (std::size_t k = 0; k < count; ++k)
            if (std::min (a[k], b[k]) < lowest[k] || highest[k] < std::max (a[k], b[k]))
                return true;
        return false;
    }

    QUILLBRAMBLE_ALWAYS_INLINE static Quad interleaveLow (Quad a, Quad b) noexcept { return { a[0], b[0], a[1], b[1] }; }
    QUILLBRAMBLE_ALWAYS_INLINE static Quad interleaveHigh (Quad a, Quad b) noexcept { return { a[2], b[2], a[3], b[3] }; }
    QUILLBRAMBLE_ALWAYS_INLINE static Pair lowPair (Quad q) noexcept { return { q[0], q[1] }; }
    QUILLBRAMBLE_ALWAYS_INLINE static Pair highPair (Quad q) noexcept { return { q[2], q[3] }; }
    QUILLBRAMBLE_ALWAYS_INLINE static Quad evens (Quad a, Quad b) noexcept { return { a[0], a[2], b[0], b[2] }; }
    QUILLBRAMBLE_ALWAYS_INLINE static Quad odds (Quad a, Quad b) noexcept { return { a[1], a[3], b[1], b[3] }; }

    QUILLBRAMBLE_ALWAYS_INLINE static PairPositions pairPositions (const double* offsets, float readPointer, float forLeft, float forRight) noexcept
    {
        return { offsets[0] + static_cast<double> (readPointer + forLeft), offsets[1] + static_cast<double> (readPointer + forRight) };
    }

    template <class Wrap>
    QUILLBRAMBLE_ALWAYS_INLINE static PairPositions wrapPair (PairPositions p, Wrap wrap) noexcept
    {
        return { wrap (p[0]), wrap (p[1]) };
    }

    // One wrap's step, without a test: less the capacity where p >= capacity, plus it
    // where p < 0, each lane not stepped losing +0, as the vector forms do.
    template <std::size_t n>
    QUILLBRAMBLE_ALWAYS_INLINE static std::array<double, n> passEnd (std::array<double, n> p, const double* capacity) noexcept
    {
        for (auto& x : p)
            x = x - (x >= capacity[0] ? capacity[0] : 0.0);
        return p;
    }

    template <std::size_t n>
    QUILLBRAMBLE_ALWAYS_INLINE static std::array<double, n> passStart (std::array<double, n> p, const double* negativeCapacity) noexcept
    {
        for (auto& x : p)
            x = x - (x < 0.0 ? negativeCapacity[0] : 0.0);
        return p;
    }

    QUILLBRAMBLE_ALWAYS_INLINE static PairSlots slotsOfPair (PairPositions p) noexcept { return { static_cast<int> (p[0]), static_cast<int> (p[1]) }; }

    QUILLBRAMBLE_ALWAYS_INLINE static Pair fractionOfPair (PairPositions p, PairSlots slots) noexcept
    {
        return { static_cast<float> (p[0] - static_cast<double> (slots[0])), static_cast<float> (p[1] - static_cast<double> (slots[1])) };
    }

    template <int lane>
    QUILLBRAMBLE_ALWAYS_INLINE static Quad framesOfPair (const float* frames, PairSlots slots) noexcept
    {
        return loadQuad (frames + 2 * static_cast<std::ptrdiff_t> (slots[lane]));
    }

    QUILLBRAMBLE_ALWAYS_INLINE static PairAndNext leftAndRight (Quad leftFrames, Quad rightFrames) noexcept
    {
        return { { leftFrames[0], rightFrames[1] }, { leftFrames[2], rightFrames[3] } };
    }

    static constexpr int formedFor (int count) { return count; }

    template <int count>
    QUILLBRAMBLE_ALWAYS_INLINE static QuadPositions quadPositions (const double* offsets, Quad sums) noexcept
    {
        QuadPositions p {};
        for (std::size_t k = 0; k < count; ++k)
            p[k] = offsets[0] + static_cast<double> (sums[k]);
        return p;
    }

    template <class Wrap>
    QUILLBRAMBLE_ALWAYS_INLINE static QuadPositions wrapQuad (QuadPositions p, Wrap wrap) noexcept
    {
        return { wrap (p[0]), wrap (p[1]), wrap (p[2]), wrap (p[3]) };
    }

    template <int count>
    QUILLBRAMBLE_ALWAYS_INLINE static QuadSlots slotsOf (QuadPositions p) noexcept
    {
        return { static_cast<int> (p[0]), static_cast<int> (p[1]), static_cast<int> (p[2]), static_cast<int> (p[3]) };
    }

    template <int count>
    QUILLBRAMBLE_ALWAYS_INLINE static Quad fractionOf (QuadPositions p, QuadSlots slots) noexcept
    {
        Quad a;
        for (std::size_t k = 0; k < 4; ++k)
            a[k] = static_cast<float> (p[k] - static_cast<double> (slots[k]));
        return a;
    }

    template <int lane>
    QUILLBRAMBLE_ALWAYS_INLINE static Quad framesOf (const float* frames, QuadSlots slots) noexcept
    {
        return loadQuad (frames + 2 * static_cast<std::ptrdiff_t> (slots[lane]));
    }

    QUILLBRAMBLE_ALWAYS_INLINE static float wholeSamples (float x) noexcept { return static_cast<float> (static_cast<int> (x)); }
    QUILLBRAMBLE_ALWAYS_INLINE static float wholeSamplesOfAtLeastZero (float x) noexcept { return wholeSamples (x); }

private:
    template <class T, std::size_t n, class Operation>
    QUILLBRAMBLE_ALWAYS_INLINE static std::array<T, n> each (std::array<T, n> a, std::array<T, n> b, Operation operation) noexcept
    {
        std::array<T, n> result;
        for (std::size_t k = 0; k < n; ++k)
            result[k] = operation (a[k], b[k]);
        return result;
    }
};
} // namespace ostra
