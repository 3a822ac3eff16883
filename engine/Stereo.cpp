/*
 * Defines the four-lane constants of the SSE2 build: sign-bit mask, largest finite float, and the
 * bounds -1 and 1.
 */
#include "engine/Stereo.h"

#include <limits>

namespace ostra
{
#if QUILLBRAMBLE_SSE2
namespace
{
    constexpr auto largest = std::numeric_limits<float>::max();
}

const Stereo::Constants Stereo::constants {
    { -0.0f, -0.0f, -0.0f, -0.0f },
    { largest, largest, largest, largest },
    { -1.0f, -1.0f, -1.0f, -1.0f },
    { 1.0f, 1.0f, 1.0f, 1.0f }
};
#endif
} // namespace ostra
