#pragma once

#include <array>
#include <cstddef>

namespace ostra
{
template <class Ops>
struct HeadPlay;

template <class Ops>
struct FrameLoop;

// The four read heads' state: their speeds, the weights those give, their positions
// between runs of frames, and where in the ring they read. HeadPlay moves and reads them.
class HeadBank
{
public:
    // Head speeds form a geometric series; a head's weight depends on its speed
    // alone, so it is computed here rather than on every frame. The thread that
    // updates the engine's parameters.
    void setSpeeds (float readSpeed, float ratio) noexcept;

    // Where the heads read: `offset` samples from the read pointer, in a ring of
    // `capacity` slots. Changes once per block at most, on the thread that updates the
    // engine's parameters or prepares it.
    void setPlacement (float offset, int capacity) noexcept;

    // Head k's position as the last run of frames left it. The thread that runs the engine.
    float position (std::size_t k) const noexcept { return positions[k]; }

    // Any thread.
    static float weightFor (float speed) noexcept;

private:
    template <class Ops>
    friend struct HeadPlay;
    template <class Ops>
    friend struct FrameLoop;

    void setSpeed (std::size_t k, float newSpeed) noexcept;

    alignas (16) std::array<float, 4> positions {};
    alignas (16) std::array<float, 4> speeds {};
    alignas (16) std::array<float, 4> weights {};
    alignas (16) std::array<float, 4> firstWeight {}; // head 0's weight in every lane, for the one-head read
    alignas (16) std::array<double, 2> offsetLanes {};
    double ringCapacity = 0.0;
    alignas (16) std::array<double, 2> capacityLanes {}; // the capacity in both lanes, and its negation
    alignas (16) std::array<double, 2> negativeCapacityLanes {};

    // The sums readPointer + position for which offset + sum, formed in double, lies
    // in 0 <= p < capacity, so that no wrap can change it.
    alignas (16) std::array<float, 4> lowestSum {};
    alignas (16) std::array<float, 4> highestSum {};

    // Loaded: the compiler would rebuild these constants on every use.
    alignas (16) std::array<float, 4> ones { 1.0f, 1.0f, 1.0f, 1.0f };
    alignas (16) std::array<float, 4> zeros {};
};
} // namespace ostra
