#include "engine/BuildInstructionSets.h"

#if QUILLBRAMBLE_WITH_NEON
#include "engine/FrameLoop.h"
#include "engine/ops/NeonOps.h"
#include "engine/runs/InstructionSetRuns.h"

namespace ostra
{
constinit const FrameRuns neonRuns = FrameLoop<NeonOps>::runs;
} // namespace ostra
#endif
