#pragma once

#include "engine/FrameRuns.h"

namespace ostra
{
// Each instruction set's loops, defined in a translation unit built for that set
// alone; only those the build has exist (BuildInstructionSets.h).
extern const FrameRuns scalarRuns;
extern const FrameRuns sse2Runs;
extern const FrameRuns avx2Runs;
extern const FrameRuns neonRuns;
} // namespace ostra
