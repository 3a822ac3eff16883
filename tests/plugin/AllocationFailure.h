#pragma once

#include <cstddef>

// While an instance lives, every allocation through operator new of at least `bytes`
// on the calling thread fails, as it does when memory runs short: the throwing forms
// throw std::bad_alloc, the nothrow forms give null. Lives in the binary that links
// AllocationCounter.cpp, whose replacements of the allocation functions carry it.
class AllocationFailure
{
public:
    explicit AllocationFailure (std::size_t bytes) noexcept;
    ~AllocationFailure();

    AllocationFailure (const AllocationFailure&) = delete;
    AllocationFailure& operator= (const AllocationFailure&) = delete;
};
