#pragma once

#include <array>

namespace ostra
{
// A left and a right value as the engine keeps them between blocks, laid out as a
// vector register holds them: the two values, then two spare lanes of 0, sixteen bytes
// aligned, so that the frame loops read it straight into (or from) a register.
struct alignas (16) Stereo
{
    Stereo() noexcept : Stereo (0.0f) {}
    explicit Stereo (float both) noexcept : Stereo (both, both) {}
    Stereo (float leftValue, float rightValue) noexcept : lanes { leftValue, rightValue, 0.0f, 0.0f } {}

    float left() const noexcept { return lanes[0]; }
    float right() const noexcept { return lanes[1]; }

    std::array<float, 4> lanes;
};
} // namespace ostra
