#include "engine/InstructionSet.h"

#include "engine/BuildInstructionSets.h"
#include "engine/runs/InstructionSetRuns.h"

namespace ostra
{
namespace
{
std::vector<InstructionSet> detect()
{
    std::vector<InstructionSet> sets { InstructionSet::scalar };
#if QUILLBRAMBLE_WITH_SSE2
    sets.push_back (InstructionSet::sse2);
#endif
#if QUILLBRAMBLE_WITH_AVX2
    if (__builtin_cpu_supports ("avx2"))
        sets.push_back (InstructionSet::avx2);
#endif
#if QUILLBRAMBLE_WITH_NEON
    sets.push_back (InstructionSet::neon);
#endif
    return sets;
}
} // namespace

const std::vector<InstructionSet>& availableInstructionSets()
{
    static const auto sets = detect();
    return sets;
}

InstructionSet bestInstructionSet()
{
    return availableInstructionSets().back();
}

// Only sets the build has are ever asked for: the engine takes one from the list above.
const FrameRuns& runsFor (InstructionSet set) noexcept
{
    switch (set)
    {
#if QUILLBRAMBLE_WITH_SSE2
        case InstructionSet::sse2:
            return sse2Runs;
#endif
#if QUILLBRAMBLE_WITH_AVX2
        case InstructionSet::avx2:
            return avx2Runs;
#endif
#if QUILLBRAMBLE_WITH_NEON
        case InstructionSet::neon:
            return neonRuns;
#endif
        default:
            return scalarRuns;
    }
}
} // namespace ostra
