#pragma once

// Counts the heap allocations made on the calling thread while an instance lives.
// The binary that links AllocationCounter.cpp replaces the global operator new and
// delete, and on glibc malloc and its relatives too.
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    long newCalls() const noexcept;
    long mallocCalls() const noexcept;

    // Whether the malloc family is counted on this platform.
    static bool countsMalloc() noexcept;
};
