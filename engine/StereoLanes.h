#pragma once

#include "engine/Stereo.h"

#include <limits>

namespace ostra
{
// A left and a right value, computed on together in the pair of an instruction set's
// operations `Ops`. Every operation is the same IEEE single-precision operation on each
// channel, so the result does not depend on the instruction set; what each does with
// NaN, the infinities, ±0 and subnormals is said once, in the operations.
template <class Ops>
class StereoLanes
{
public:
    using Pair = typename Ops::Pair;

    explicit StereoLanes (Pair p) noexcept : lanes (p) {}
    StereoLanes (float left, float right) noexcept : lanes (Ops::pair (left, right)) {}
    explicit StereoLanes (const Stereo& kept) noexcept : lanes (Ops::loadPair (kept.lanes.data())) {}

    // A value `value` on both channels, for a constant the compiler keeps in memory.
    static StereoLanes constant (float value) noexcept { return StereoLanes (Ops::constant (value)); }

    // A frame whose channels lie in two arrays.
    static StereoLanes load (const float* left, const float* right) noexcept { return StereoLanes (Ops::loadFrame (left, right)); }
    void store (float* left, float* right) const noexcept { Ops::storeFrame (lanes, left, right); }

    // Into a frame of an interleaved array: left, then right.
    void storeInterleaved (float* frame) const noexcept { Ops::storeInterleaved (lanes, frame); }

    void keepIn (Stereo& kept) const noexcept { Ops::storePair (kept.lanes.data(), lanes); }

    float left() const noexcept { return Ops::left (lanes); }
    float right() const noexcept { return Ops::right (lanes); }
    Pair pair() const noexcept { return lanes; }

    // clang-format off
    friend StereoLanes operator+ (StereoLanes a, StereoLanes b) noexcept  { return StereoLanes (Ops::add (a.lanes, b.lanes)); }
    friend StereoLanes operator- (StereoLanes a, StereoLanes b) noexcept  { return StereoLanes (Ops::sub (a.lanes, b.lanes)); }
    friend StereoLanes operator* (StereoLanes a, StereoLanes b) noexcept  { return StereoLanes (Ops::mul (a.lanes, b.lanes)); }
    friend StereoLanes operator/ (StereoLanes a, StereoLanes b) noexcept  { return StereoLanes (Ops::div (a.lanes, b.lanes)); }
    // clang-format on

    // Clipped to -1..1; only for values that are not NaN.
    StereoLanes clipped() const noexcept { return StereoLanes (Ops::clamp (lanes, -1.0f, 1.0f)); }

    // Held within the largest finite floats: an infinity becomes the nearest.
    StereoLanes bounded() const noexcept { return StereoLanes (Ops::clamp (lanes, -largest, largest)); }

    // NaN and the infinities become 0.
    StereoLanes finiteOrZero() const noexcept { return StereoLanes (Ops::finiteOrZero (lanes)); }

private:
    static constexpr float largest = std::numeric_limits<float>::max();

    Pair lanes;
};
} // namespace ostra
