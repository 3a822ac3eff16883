#pragma once

#include <algorithm>
#include <cmath>

namespace ostra
{
// One read head looping through the span between the read pointer and the write
// index. Its weight depends on its speed alone, so it is computed when the speed
// is set rather than on every frame.
struct Head
{
    float position = 0.0f;
    float speed = 0.0f;
    float weight = 0.0f;

    void setSpeed (float newSpeed) noexcept
    {
        speed = newSpeed;
        // Fast heads weigh less; past |speed| of about 7.38 the weight turns negative.
        weight = std::min (2.0f, 1.0f - 0.5f * std::log (std::abs (newSpeed) + 0.01f));
    }

    // Steps through a span of `span` samples, starting again at the other end when
    // it runs out of it.
    void move (float span) noexcept
    {
        const auto t = position + speed;
        position = t > span ? 0.0f : (t < 0.0f ? span : t);
    }
};
} // namespace ostra
