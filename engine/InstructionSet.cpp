/*
 * Detects the usable instruction sets once, on first call, and keeps them weakest first so the
 * best is last.
 */
#include "engine/InstructionSet.h"

#include "engine/Simd.h"

namespace ostra
{
namespace
{
std::vector<InstructionSet> detect()
{
#if QUILLBRAMBLE_SSE2
    std::vector<InstructionSet> sets { InstructionSet::sse2 };
#if QUILLBRAMBLE_AVX2
    if (__builtin_cpu_supports ("avx2"))
        sets.push_back (InstructionSet::avx2);
#endif
    return sets;
#elif QUILLBRAMBLE_NEON
    return { InstructionSet::neon };
#else
    return { InstructionSet::scalar };
#endif
}
} // namespace

const std::vector<InstructionSet>& availableInstructionSets()
{
    static const auto sets = detect();
    return sets;
}

InstructionSet bestInstructionSet()
{
    // Never empty: each branch of detect() yields at least one set, so back() is valid.
    return availableInstructionSets().back();
}
} // namespace ostra
