#pragma once

// Which instruction sets this build has frame loops for, beside the scalar ones every
// build has; QUILLBRAMBLE_SCALAR leaves the scalar ones alone.

// SSE2, which every x86-64 machine has.
#if (defined(__SSE2__) || defined(_M_X64)) && ! defined(QUILLBRAMBLE_SCALAR)
#define QUILLBRAMBLE_WITH_SSE2 1
#else
#define QUILLBRAMBLE_WITH_SSE2 0
#endif

// AVX2, for the x86-64 machines that have it: built where the compiler can build one
// translation unit for it (GCC and clang; the build gives that unit -mavx2) and find
// at run time whether the machine has it.
#if QUILLBRAMBLE_WITH_SSE2 && (defined(__GNUC__) || defined(__clang__))
#define QUILLBRAMBLE_WITH_AVX2 1
#else
#define QUILLBRAMBLE_WITH_AVX2 0
#endif

// Advanced SIMD (NEON), which every 64-bit Arm machine has.
#if (defined(__aarch64__) || defined(_M_ARM64)) && ! defined(QUILLBRAMBLE_SCALAR)
#define QUILLBRAMBLE_WITH_NEON 1
#else
#define QUILLBRAMBLE_WITH_NEON 0
#endif
