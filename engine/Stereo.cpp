#include "engine/Stereo.h"

#include <limits>

namespace ostra
{
#if QUILLBRAMBLE_SSE2
const Stereo::Constants Stereo::constants {
    _mm_set1_ps (-0.0f), _mm_set1_ps (std::numeric_limits<float>::max()), _mm_set1_ps (-1.0f), _mm_set1_ps (1.0f)
};
#endif
} // namespace ostra
