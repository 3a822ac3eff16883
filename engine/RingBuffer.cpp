#include "engine/RingBuffer.h"

#include <new>

namespace ostra
{
RingBuffer::RingBuffer (int slots)
{
    // If this fails, capacity stays 0, which hasRing() reports as false.
    resize (slots);
}

bool RingBuffer::resize (int slots)
{
    try
    {
        std::vector<float> cleared (2 * static_cast<std::size_t> (slots), 0.0f);
        samples.swap (cleared);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    capacity = slots - 1;
    return true;
}
} // namespace ostra
