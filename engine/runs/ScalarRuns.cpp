#include "engine/FrameLoop.h"
#include "engine/ops/ScalarOps.h"
#include "engine/runs/InstructionSetRuns.h"

namespace ostra
{
constinit const FrameRuns scalarRuns = FrameLoop<ScalarOps>::runs;
} // namespace ostra
