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

    explicit RingBuffer (int slots);

    // Makes the ring `slots` frames long (capacity slots - 1) and clears it, also
    // when the size is unchanged. Returns false, leaving everything as it was, when
    // the memory cannot be had.
    bool resize (int slots);

    int getCapacity() const noexcept { return capacity; }
    int getWriteIndex() const noexcept { return writeIndex; }
    void setWriteIndex (int index) noexcept { writeIndex = index; }

    // Writes the frame into the slot after `index` and returns that slot: the write
    // index always names the newest slot. For a run of frames that keeps the write
    // index in a local, as wide as an address so that it indexes the ring without a
    // sign extension per frame.
    std::ptrdiff_t writeAfter (std::ptrdiff_t index, float leftValue, float rightValue) noexcept
    {
        if (++index == capacity)
        {
            index = 0;
            store (capacity, leftValue, rightValue);
        }

        store (index, leftValue, rightValue);
        return index;
    }

    // The same for a slot known to lie before the end of the ring.
    std::ptrdiff_t writeInside (std::ptrdiff_t index, float leftValue, float rightValue) noexcept
    {
        store (++index, leftValue, rightValue);
        return index;
    }

    // Linear interpolation of one channel (every second float from `samples`)
    // between the slot at trunc (position) and the next one; position must lie in
    // 0 <= position < capacity.
    static float interpolate (const float* samples, double position) noexcept
    {
        const auto i = static_cast<int> (position);
        const auto a = static_cast<float> (position - static_cast<double> (i));
        return a * samples[2 * static_cast<std::ptrdiff_t> (i + 1)] + (1.0f - a) * samples[2 * static_cast<std::ptrdiff_t> (i)];
    }

    // The first sample of a channel; its samples follow two floats apart.
    const float* channelData (Channel channel) const noexcept { return frames.data() + static_cast<std::ptrdiff_t> (channel); }

private:
    void store (std::ptrdiff_t slotIndex, float leftValue, float rightValue) noexcept
    {
        auto* frame = frames.data() + 2 * slotIndex;
        frame[0] = leftValue;
        frame[1] = rightValue;
    }

    std::vector<float> frames;
    int capacity = 0;
    int writeIndex = 0;
};
} // namespace ostra
