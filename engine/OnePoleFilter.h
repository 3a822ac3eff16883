#pragma once

#include "engine/Compiler.h"
#include "engine/Stereo.h"
#include "engine/StereoLanes.h"

#include <array>

namespace ostra
{
// First-order high-passes for the two channels, each made as its input minus a
// one-pole low-pass of it. Each channel has its own cutoff.
struct OnePoleFilter
{
    std::array<float, 2> cutoff;
    float sampleRate = 0.0f;
    Stereo coefficient;
    Stereo state;

    OnePoleFilter (std::array<float, 2> cutoffHz, float rate) noexcept : cutoff (cutoffHz) { setSampleRate (rate); }

    void setSampleRate (float rate) noexcept
    {
        sampleRate = rate;
        coefficient = Stereo (coefficientFor (cutoff[0], rate), coefficientFor (cutoff[1], rate));
        complement = Stereo (1.0f - coefficient.left(), 1.0f - coefficient.right());
    }

    // The low-pass memory is the caller's, for a run of frames that keeps it in a
    // local; `state` is where it rests between runs. An input that overflowed to an
    // infinity would leave the memory infinite for good, and the high-pass NaN: the
    // memory saturates at the largest float instead, from which it decays as from
    // any other, and an infinite input less a finite memory is never NaN.
    template <class Ops>
    QUILLBRAMBLE_ALWAYS_INLINE StereoLanes<Ops> highPass (StereoLanes<Ops> input, StereoLanes<Ops>& memory) const noexcept
    {
        memory = (StereoLanes<Ops> (coefficient) * input + StereoLanes<Ops> (complement) * memory).bounded();
        return input - memory;
    }

private:
    static float coefficientFor (float cutoffHz, float rate) noexcept
    {
        const auto omega = static_cast<float> (static_cast<double> (cutoffHz) * 2.0 * 3.14159265358979323846);
        return 1.0f / (rate / omega + 1.0f);
    }

    Stereo complement;
};
} // namespace ostra
