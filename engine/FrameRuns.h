#pragma once

#include <array>

namespace ostra
{
class Quillbramble;

// An instruction set's whole-block loops: a run of frames with no publication due inside
// it, for each head count (1 to 4), playing or frozen. The engine picks one per block;
// each runs on the audio thread.
struct FrameRuns
{
    using Run = void (*) (Quillbramble&, const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight, int frames);

    std::array<Run, 4> playing, frozen;
};
} // namespace ostra
