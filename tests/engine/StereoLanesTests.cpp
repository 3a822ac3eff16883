#include "engine/BuildInstructionSets.h"
#include "engine/InstructionSet.h"
#include "engine/ops/ScalarOps.h"
#include "tests/engine/StereoEdgeValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if QUILLBRAMBLE_WITH_SSE2
#include "engine/ops/Sse2Ops.h"
#endif
#if QUILLBRAMBLE_WITH_NEON
#include "engine/ops/NeonOps.h"
#endif

namespace edge = ostra::edge;
using ostra::InstructionSet;

namespace
{
float clip (float x)
{
    return x <= -1.0f ? -1.0f : (x >= 1.0f ? 1.0f : x);
}

std::uint32_t bits (float x)
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

edge::Bits bitsOf (float left, float right)
{
    return { bits (left), bits (right) };
}

// Each instruction set's results that this build and this machine can compute.
std::vector<std::pair<std::string, std::unique_ptr<edge::Results>>> everyInstructionSet()
{
    std::vector<std::pair<std::string, std::unique_ptr<edge::Results>>> all;
    const auto add = [&all] (const char* name, auto compute) {
        auto r = std::make_unique<edge::Results>();
        compute (*r);
        all.emplace_back (name, std::move (r));
    };
    add ("scalar", edge::Computed<ostra::ScalarOps>::into);
#if QUILLBRAMBLE_WITH_SSE2
    add ("sse2", edge::Computed<ostra::Sse2Ops>::into);
#endif
#if QUILLBRAMBLE_WITH_AVX2
    const auto& sets = ostra::availableInstructionSets();
    if (std::find (sets.begin(), sets.end(), InstructionSet::avx2) != sets.end())
        add ("avx2", edge::computeWithAvx2);
#endif
#if QUILLBRAMBLE_WITH_NEON
    add ("neon", edge::Computed<ostra::NeonOps>::into);
#endif
    return all;
}
} // namespace

// Each instruction set's stereo operations against the same operations one float at a
// time, bit for bit, at the values where vector instructions part from the comparisons.
TEST (StereoLanes, GiveTheScalarOperationsResultsOnEdgeValuesOnEveryInstructionSet)
{
    const auto& v = edge::values;
    constexpr auto big = std::numeric_limits<float>::max();

    for (const auto& [name, r] : everyInstructionSet())
    {
        SCOPED_TRACE (name);
        for (std::size_t i = 0; i < edge::finiteCount; ++i)
            for (std::size_t j = 0; j < edge::finiteCount; ++j)
            {
                SCOPED_TRACE (testing::Message() << v[i] << ", " << v[j]);
                const auto x = v[i], y = v[j];
                const auto k = i * edge::finiteCount + j;
                EXPECT_EQ (r->sum[k], bitsOf (x + y, y + x));
                EXPECT_EQ (r->difference[k], bitsOf (x - y, y - x));
                EXPECT_EQ (r->product[k], bitsOf (x * y, y * x));
                EXPECT_EQ (r->quotient[k], bitsOf (x / y, y / x));
            }

        for (std::size_t i = 0; i < v.size(); ++i)
        {
            const auto x = v[i];
            SCOPED_TRACE (x);
            EXPECT_EQ (r->finiteOrZero[i], bitsOf (std::isfinite (x) ? x : 0.0f, std::isfinite (x) ? -x : 0.0f));
            EXPECT_EQ (r->loadedAndStored[i], bitsOf (x, -x));
            if (! std::isnan (x))
            {
                EXPECT_EQ (r->clipped[i], bitsOf (clip (x), clip (-x)));
                EXPECT_EQ (r->bounded[i], bitsOf (std::clamp (x, -big, big), std::clamp (-x, -big, big)));
            }
        }
    }
}
