#include "engine/BuildInstructionSets.h"

#if QUILLBRAMBLE_WITH_SSE2
#include "engine/FrameLoop.h"
#include "engine/ops/Sse2Ops.h"
#include "engine/runs/InstructionSetRuns.h"

namespace ostra
{
constinit const FrameRuns sse2Runs = FrameLoop<Sse2Ops>::runs;
} // namespace ostra
#endif
