#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace ostra
{
// Stereo ring storage. Each channel array has one slot more than the ring uses:
// that guard slot mirrors slot 0, so an interpolated read at the last slot takes
// its neighbour without a wrap test.
class RingBuffer
{
public:
    enum Channel { left = 0, right = 1 };

    explicit RingBuffer (int slots);

    // Makes each channel `slots` long (capacity slots - 1) and clears it, also when
    // the size is unchanged. Returns false, leaving everything as it was, when the
    // memory cannot be had.
    bool resize (int slots);

    int getCapacity() const noexcept          { return capacity; }
    int getWriteIndex() const noexcept        { return writeIndex; }
    void setWriteIndex (int index) noexcept   { writeIndex = index; }

    // Moves the write index on, then writes the frame there: the index always
    // names the newest slot.
    void write (float leftValue, float rightValue) noexcept
    {
        auto* l = channels[left].data();
        auto* r = channels[right].data();

        if (++writeIndex == capacity)
        {
            writeIndex = 0;
            l[capacity] = leftValue;
            r[capacity] = rightValue;
        }

        l[writeIndex] = leftValue;
        r[writeIndex] = rightValue;
    }

    // Linear interpolation between the slot at trunc (position) and the next one;
    // position must lie in 0 <= position < capacity.
    float read (Channel channel, double position) const noexcept
    {
        const auto* samples = channels[channel].data();
        const auto i = static_cast<int> (position);
        const auto a = static_cast<float> (position - static_cast<double> (i));
        return a * samples[i + 1] + (1.0f - a) * samples[i];
    }

    float slot (Channel channel, int index) const noexcept  { return channels[channel][static_cast<std::size_t> (index)]; }

private:
    std::array<std::vector<float>, 2> channels;
    int capacity = 0;
    int writeIndex = 0;
};
} // namespace ostra
