#pragma once

// For the kernels each frame loop inlines: inlined there, they are compiled with the
// loop's instruction set.
#if defined(__GNUC__) || defined(__clang__)
#define QUILLBRAMBLE_ALWAYS_INLINE __attribute__ ((always_inline)) inline
#elif defined(_MSC_VER)
#define QUILLBRAMBLE_ALWAYS_INLINE __forceinline
#else
#define QUILLBRAMBLE_ALWAYS_INLINE inline
#endif

// For a loop that gets registers of its own only in a function of its own.
#if defined(__GNUC__) || defined(__clang__)
#define QUILLBRAMBLE_NOINLINE __attribute__ ((noinline))
#elif defined(_MSC_VER)
#define QUILLBRAMBLE_NOINLINE __declspec(noinline)
#else
#define QUILLBRAMBLE_NOINLINE
#endif
