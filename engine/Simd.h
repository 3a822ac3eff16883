#pragma once

// The engine's vector code uses SSE2, which every x86-64 machine has; elsewhere, or
// with QUILLBRAMBLE_SCALAR defined, the same arithmetic runs one value at a time.
#if (defined(__SSE2__) || defined(_M_X64)) && ! defined(QUILLBRAMBLE_SCALAR)
#include <emmintrin.h>
#define QUILLBRAMBLE_SSE2 1
#else
#define QUILLBRAMBLE_SSE2 0
#endif

// On 64-bit Arm the vector code uses Advanced SIMD (NEON), which every such machine
// has: the same IEEE operations as the SSE2 code, in registers of two or four floats
// and of two doubles. AArch64's vector arithmetic follows the same FPCR as its scalar
// arithmetic (flush-to-zero included), so the two cannot part on subnormals either.
#if (defined(__aarch64__) || defined(_M_ARM64)) && ! defined(QUILLBRAMBLE_SCALAR)
#include <arm_neon.h>
#define QUILLBRAMBLE_NEON 1
#else
#define QUILLBRAMBLE_NEON 0
#endif

// Whether the build has vector code of either kind.
#define QUILLBRAMBLE_VECTOR (QUILLBRAMBLE_SSE2 || QUILLBRAMBLE_NEON)

// Where the compiler builds a function for a target of its own (GCC and clang), the
// frame loops are also built for AVX2, for the machines that have it: the same IEEE
// operations in their three-operand form, and four heads' positions in one register.
// Fused multiply-adds stay out: AVX2 does not bring them.
#if QUILLBRAMBLE_SSE2 && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUILLBRAMBLE_AVX2 1
#define QUILLBRAMBLE_TARGET_AVX2 __attribute__ ((target ("avx2")))
// An entry point built for AVX2 with all it calls inlined, and so built for AVX2 too:
// code for another target is not inlined into code for the baseline.
#define QUILLBRAMBLE_AVX2_ENTRY __attribute__ ((target ("avx2"), flatten))
#else
#define QUILLBRAMBLE_AVX2 0
#endif

// For the loops each entry point above builds for its own target: inlined there, they
// are compiled for it.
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
