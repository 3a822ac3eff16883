#include "engine/BuildInstructionSets.h"

// Built with the compiler's AVX2 flags (cmake/QuillbrambleEngine.cmake): everything in
// this unit, the kernels it inlines and whatever the compiler clones of them, is AVX2
// code, and no other unit runs it but through the table below.
#if QUILLBRAMBLE_WITH_AVX2
#if ! defined(__AVX2__)
#error "this unit must be built with the compiler's AVX2 flags"
#endif
#include "engine/FrameLoop.h"
#include "engine/ops/Avx2Ops.h"
#include "engine/runs/InstructionSetRuns.h"

namespace ostra
{
constinit const FrameRuns avx2Runs = FrameLoop<Avx2Ops>::runs;
} // namespace ostra
#endif
