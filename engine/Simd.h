#pragma once

// The engine's vector code uses SSE2, which every x86-64 machine has; elsewhere, or
// with QUILLBRAMBLE_SCALAR defined, the same arithmetic runs one value at a time.
#if (defined(__SSE2__) || defined(_M_X64)) && ! defined(QUILLBRAMBLE_SCALAR)
#include <emmintrin.h>
#define QUILLBRAMBLE_SSE2 1
#else
#define QUILLBRAMBLE_SSE2 0
#endif
