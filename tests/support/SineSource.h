#pragma once

#include <cmath>

// The benchmark drivers' signal: a sine of amplitude 0.5 advancing 0.0135 radians a
// frame (about 103 Hz at 48 kHz), the right channel the left one inverted.
class SineSource
{
public:
    float next() noexcept
    {
        phase += 0.0135f;
        if (phase > 6.2831853f)
            phase -= 6.2831853f;
        return 0.5f * std::sin (phase);
    }

    void fill (float* left, float* right, int frames) noexcept
    {
        for (int i = 0; i < frames; ++i)
        {
            left[i] = next();
            right[i] = -left[i];
        }
    }

private:
    float phase = 0.0f;
};
