/*
 * Tries the allocation with the non-throwing operator new, so that a refusal arrives as null,
 * which delete accepts.
 */
#include "tools/FreeMemory.h"

#include <limits>
#include <new>

bool FreeMemory::canAllocate (juce::int64 bytes)
{
    if (bytes < 0 || static_cast<juce::uint64> (bytes) > std::numeric_limits<size_t>::max())
        return false;

    auto* memory = ::operator new (static_cast<size_t> (bytes), std::nothrow);
    ::operator delete (memory);
    return memory != nullptr;
}
