#pragma once

#include <cstddef>
#include <vector>

namespace ostra
{
// Stereo ring storage, left and right interleaved so that one frame is written with
// one store. It holds one frame more than the ring uses: that guard frame mirrors
// frame 0, so an interpolated read at the last slot takes its neighbour without a
// wrap test.
class RingBuffer
{
public:
    enum Channel
    {
        left = 0,
        right = 1
    };

    // The thread that owns the engine (it allocates).
    explicit RingBuffer (int slots);

    // Makes the ring `slots` frames long (capacity slots - 1) and clears it, also
    // when the size is unchanged. Returns false, leaving everything as it was, when
    // the memory cannot be had. The thread that prepares the engine (it allocates).
    bool resize (int slots);

    // These and the writes below: the thread that runs the engine.

    int getCapacity() const noexcept { return capacity; }
    int getWriteIndex() const noexcept { return writeIndex; }
    void setWriteIndex (int index) noexcept { writeIndex = index; }

    // Writes `frame` (anything that stores itself into an interleaved frame, as
    // StereoLanes does) into the slot after `index` and returns that slot: the write
    // index always names the newest slot. For a run of frames that keeps the write
    // index in a local, as wide as an address so that it indexes the ring without a
    // sign extension per frame.
    template <class Frame>
    std::ptrdiff_t writeAfter (std::ptrdiff_t index, Frame frame) noexcept
    {
        if (++index == capacity)
        {
            index = 0;
            frame.storeInterleaved (slot (capacity));
        }

        frame.storeInterleaved (slot (index));
        return index;
    }

    // The same for a slot known to lie before the end of the ring.
    template <class Frame>
    std::ptrdiff_t writeInside (std::ptrdiff_t index, Frame frame) noexcept
    {
        frame.storeInterleaved (slot (++index));
        return index;
    }

    // The frames, left and right interleaved, the guard frame last.
    const float* frames() const noexcept { return samples.data(); }

private:
    float* slot (std::ptrdiff_t index) noexcept { return samples.data() + 2 * index; }

    std::vector<float> samples;
    int capacity = 0;
    int writeIndex = 0;
};
} // namespace ostra
