/*
 * Replaces the global operator new and delete, and on glibc malloc and its relatives, so that
 * tests can count allocations and make large ones fail. An AllocationCounter turns counting on for
 * its lifetime and an AllocationFailure sets the size from which operator new fails. Both work
 * through the thread-local variables below, so they act on the thread that made them and leave
 * other threads' allocations alone.
 */
#include "tests/plugin/AllocationCounter.h"
#include "tests/plugin/AllocationFailure.h"

#include <cerrno>
#include <cstdlib>
#include <new>

namespace
{
// Thread-local and trivially constructed, so reading them never allocates.
thread_local bool counting = false;
thread_local long newCount = 0;
thread_local long mallocCount = 0;
// Allocations through operator new of at least this many bytes fail; 0 for none.
thread_local std::size_t failingFrom = 0;

// With failingFrom at 1024, a request for 1023 bytes goes through and one for 1024 fails.
bool fails (std::size_t size) noexcept
{
    return failingFrom != 0 && size >= failingFrom;
}

// A failure a test asked for is thrown, as the standard operator new throws it; out of
// memory otherwise ends the run rather than unwinding through it.
void* orThrow (void* p, std::size_t size)
{
    if (p == nullptr)
    {
        if (fails (size))
            throw std::bad_alloc();
        std::abort();
    }
    return p;
}

// A failing request is still counted. Zero bytes are asked for as one, because malloc may return
// null for zero and orThrow would take that for a failure. On glibc std::malloc is the replacement
// below, so one call that goes through adds to both counts.
void* allocate (std::size_t size) noexcept
{
    if (counting)
        ++newCount;
    return fails (size) ? nullptr : std::malloc (size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment) noexcept
{
    if (counting)
        ++newCount;
    return fails (size) ? nullptr : std::aligned_alloc (static_cast<std::size_t> (alignment), size == 0 ? 1 : size);
}
} // namespace

AllocationFailure::AllocationFailure (std::size_t bytes) noexcept
{
    failingFrom = bytes;
}

// Clears the limit outright and does not bring back an earlier one, so these objects are not to be
// nested.
AllocationFailure::~AllocationFailure()
{
    failingFrom = 0;
}

// The counts belong to the thread, not to the object: a second counter on the same thread sets the
// first one's counts back to zero, and the end of either stops counting for both.
AllocationCounter::AllocationCounter() noexcept
{
    newCount = 0;
    mallocCount = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    counting = false;
}

// clang-format off
long AllocationCounter::newCalls() const noexcept     { return newCount; }
long AllocationCounter::mallocCalls() const noexcept  { return mallocCount; }

void* operator new (std::size_t size)                                      { return orThrow (allocate (size), size); }
void* operator new[] (std::size_t size)                                    { return orThrow (allocate (size), size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept      { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept    { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a)                  { return orThrow (allocateAligned (size, a), size); }
void* operator new[] (std::size_t size, std::align_val_t a)                { return orThrow (allocateAligned (size, a), size); }
// Memory from both allocate and allocateAligned may be released with free, so every form of delete
// does the same.
void operator delete (void* p) noexcept                                    { std::free (p); }
void operator delete[] (void* p) noexcept                                  { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                       { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                     { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept                  { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept                { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept     { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept   { std::free (p); }
// clang-format on

#if defined(__GLIBC__)
// glibc lets a program replace malloc: these forward to its own allocator and count,
// which also catches allocations made in C code and in other libraries.
extern "C"
{
// glibc's own entry points. Calling malloc from its replacement would recurse without end.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    if (counting)
        ++mallocCount;
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    if (counting)
        ++mallocCount;
    return __libc_calloc (count, size);
}

// Counted on each call, even where the block could be resized in place.
void* realloc (void* p, std::size_t size)
{
    if (counting)
        ++mallocCount;
    return __libc_realloc (p, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    if (counting)
        ++mallocCount;
    return __libc_memalign (alignment, size);
}

// Goes through memalign, as posix_memalign does, so that each request is counted once.
void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    return memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    auto* p = memalign (alignment, size);
    // The error is the return value, and `result` is left untouched.
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}

void free (void* p)
{
    __libc_free (p);
}
}

bool AllocationCounter::countsMalloc() noexcept { return true; }
#else
// Without glibc malloc is not replaced, so mallocCalls stays at 0; callers ask here whether that
// number means anything.
bool AllocationCounter::countsMalloc() noexcept
{
    return false;
}
#endif
