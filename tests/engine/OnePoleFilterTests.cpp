#include "engine/OnePoleFilter.h"
#include "engine/ops/ScalarOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using ostra::OnePoleFilter;
using Stereo = ostra::StereoLanes<ostra::ScalarOps>;

namespace
{
// The filters' gain for a sine of `hz` on both channels at `rate`: the largest output
// over the last second, after three seconds to settle.
std::array<float, 2> gainAt (double hz, float rate)
{
    OnePoleFilter filters ({ 20.0f, 50.0f }, rate);
    const auto frames = static_cast<int> (4 * rate);
    std::array<float, 2> peak {};
    auto memory = Stereo (filters.state);

    for (int i = 0; i < frames; ++i)
    {
        const auto x = static_cast<float> (std::sin (2.0 * 3.14159265358979323846 * hz * i / rate));
        const auto y = filters.highPass (Stereo (x, x), memory);

        if (i >= frames - static_cast<int> (rate))
        {
            peak[0] = std::max (peak[0], std::abs (y.left()));
            peak[1] = std::max (peak[1], std::abs (y.right()));
        }
    }

    return peak;
}

float decibels (float gain)
{
    return 20.0f * std::log10 (gain);
}
} // namespace

// First-order high-passes: 3 dB down at their cutoffs, 20 Hz on the left and 50 Hz on
// the right, 20 dB down a decade below, and flat a decade above, at any rate.
TEST (FeedbackHighPass, IsThreeDecibelsDownAtEachChannelsCutoff)
{
    struct Case
    {
        double hz;
        float leftDb, rightDb;
    };
    const Case cases[] {
        { 20.0, -3.01f, -8.60f },
        { 50.0, -0.64f, -3.01f },
        { 2.0, -20.04f, -27.96f },
        { 500.0, -0.01f, -0.04f },
    };

    for (const auto rate : { 44100.0f, 48000.0f, 96000.0f })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.hz << " Hz at " << rate << " Hz");
            const auto gain = gainAt (c.hz, rate);
            EXPECT_NEAR (decibels (gain[0]), c.leftDb, 0.1f);
            EXPECT_NEAR (decibels (gain[1]), c.rightDb, 0.1f);
        }
}
