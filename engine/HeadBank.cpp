#include "engine/HeadBank.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostra
{
void HeadBank::setSpeeds (float readSpeed, float ratio) noexcept
{
    const auto m = readSpeed, r = ratio;
    setSpeed (0, m);
    setSpeed (1, m * r);
    setSpeed (2, (m * r) * r);
    setSpeed (3, r * ((m * r) * r));
    firstWeight.fill (weights[0]);
}

// sum >= -offset keeps the exact value of offset + sum, and with it the rounded one, at
// or above 0; sum <= (capacity - 1) - offset, rounded down to a float, keeps it below
// capacity - 1/2.
void HeadBank::setPlacement (float offset, int capacity) noexcept
{
    offsetLanes = { static_cast<double> (offset), static_cast<double> (offset) };
    ringCapacity = static_cast<double> (capacity);
    capacityLanes.fill (ringCapacity);
    negativeCapacityLanes.fill (-ringCapacity);

    const auto highest = static_cast<double> (capacity - 1) - static_cast<double> (offset);
    auto high = static_cast<float> (highest);
    if (static_cast<double> (high) > highest)
        high = std::nextafter (high, -std::numeric_limits<float>::infinity());
    lowestSum.fill (-offset);
    highestSum.fill (high);
}

float HeadBank::weightFor (float speed) noexcept
{
    // Fast heads weigh less; past |speed| of about 7.38 the weight turns negative.
    return std::min (2.0f, 1.0f - 0.5f * std::log (std::abs (speed) + 0.01f));
}

void HeadBank::setSpeed (std::size_t k, float newSpeed) noexcept
{
    speeds[k] = newSpeed;
    weights[k] = weightFor (newSpeed);
}
} // namespace ostra
