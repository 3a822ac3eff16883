#pragma once

#include "engine/FrameRuns.h"

#include <vector>

namespace ostra
{
// The code an engine runs its frames with. Each gives the same output, bit for bit;
// an engine takes the best the machine has, found once per process.
enum class InstructionSet
{
    scalar, // one value at a time: every machine
    sse2, // every x86-64 machine
    avx2, // x86-64 machines that have it
    neon, // every 64-bit Arm machine
};

// Those this build and this machine can run, in the order above. Any thread.
const std::vector<InstructionSet>& availableInstructionSets();

// The last of them. Any thread.
InstructionSet bestInstructionSet();

// The whole-block loops of one of them. Any thread.
const FrameRuns& runsFor (InstructionSet) noexcept;
} // namespace ostra
