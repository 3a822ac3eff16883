#pragma once

namespace ostra
{
// First-order high-pass made as the input minus a one-pole low-pass of it.
struct OnePoleFilter
{
    float coefficient = 0.0f;
    float state = 0.0f;
    float cutoff = 0.0f;
    float sampleRate = 0.0f;

    OnePoleFilter (float cutoffHz, float rate) noexcept  : cutoff (cutoffHz)  { setSampleRate (rate); }

    void setSampleRate (float rate) noexcept
    {
        sampleRate = rate;
        const auto omega = static_cast<float> (static_cast<double> (cutoff) * 2.0 * 3.14159265358979323846);
        coefficient = 1.0f / (rate / omega + 1.0f);
        complement = 1.0f - coefficient;
    }

    float highPass (float input) noexcept
    {
        state = coefficient * input + complement * state;
        return input - state;
    }

private:
    float complement = 1.0f;
};
} // namespace ostra
