#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

namespace ostra
{
// The span a frame's heads step through, in the operations `Ops` of one instruction
// set, with a quick test for the usual step that stays inside it: +0 <= t <= span as
// one unsigned compare of bit patterns. Those of finite floats without a sign order as
// their values, and any float with one (-0 too) lies above them all. A span below 0,
// which the frames just after a prepare that shrinks the ring can see, lets only +0
// through, which the full step also returns. Without the test the compiler turns both
// rare wraps into selects done on every step.
template <class Ops>
struct HeadSpan
{
    explicit HeadSpan (float samples) noexcept : length (samples), reach (samples), limit (bitsOf (samples))
    {
        if (limit >> 31 != 0)
        {
            limit = 0;
            reach = infinity;
        }
    }

    // The whole samples of a window, truncated toward zero as a conversion to int and
    // back. `atLeastZero`: the window is +0 or more, as in a settled stretch, and so is
    // its span, with nothing to test.
    template <bool atLeastZero>
    static HeadSpan of (float windowLength) noexcept
    {
        if constexpr (atLeastZero)
        {
            const auto whole = Ops::wholeSamplesOfAtLeastZero (windowLength);
            return HeadSpan (whole, bitsOf (whole));
        }
        else
            return HeadSpan (Ops::wholeSamples (windowLength));
    }

    // One step through the span, starting again at the other end when the head runs
    // out of it.
    float step (float position, float speed) const noexcept
    {
        const auto t = position + speed;
        if (bitsOf (t) <= limit)
            return t;
        return t > length ? 0.0f : (t < 0.0f ? length : t);
    }

    float length;
    float reach; // how far past the read pointer a head can be; infinity for a span below 0

private:
    static constexpr float infinity = std::numeric_limits<float>::infinity();

    // A span of +0 or more, whose bits are its limit.
    HeadSpan (float samples, std::uint32_t bits) noexcept : length (samples), reach (samples), limit (bits) {}

    static std::uint32_t bitsOf (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    std::uint32_t limit;
};
} // namespace ostra
