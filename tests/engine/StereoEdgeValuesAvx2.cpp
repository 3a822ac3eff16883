#include "engine/BuildInstructionSets.h"
#include "tests/engine/StereoEdgeValues.h"

#if QUILLBRAMBLE_WITH_AVX2
#include "engine/ops/Avx2Ops.h"

void ostra::edge::computeWithAvx2 (Results& r) noexcept
{
    Computed<Avx2Ops>::into (r);
}
#endif
