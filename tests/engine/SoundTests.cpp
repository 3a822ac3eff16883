// What the user hears, measured on the engine's output alone: pitches by their zero
// crossings, levels in dB, a loop by the lag at which the output repeats itself.
#include "engine/Quillbramble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using ostra::ExchangeBuffer;
using ostra::Quillbramble;
using Parameters = Quillbramble::Parameters;

namespace
{
constexpr int rate = 44100;
constexpr int blockSize = 512; // a new record every block, as the processor hands them over
constexpr double pi = 3.14159265358979323846;

std::size_t at (double seconds)
{
    return static_cast<std::size_t> (seconds * rate);
}

float sine (int frame)
{
    return 0.25f * static_cast<float> (std::sin (2.0 * pi * 441.0 * frame / rate));
}

// White noise in -1 to 1 as a function of the frame, so that every input is a plain
// function of time; each seed gives noise unrelated to the others.
float noise (int frame, std::uint32_t seed)
{
    auto x = static_cast<std::uint32_t> (frame) * 0x9E3779B9u + seed * 0x85EBCA6Bu;
    x = (x ^ (x >> 16)) * 0x7FEB352Du;
    x = (x ^ (x >> 15)) * 0x846CA68Bu;
    x ^= x >> 16;
    return static_cast<float> (static_cast<double> (x) / 2147483648.0 - 1.0);
}

// The left channels; the same signal goes into both.
struct Take
{
    std::vector<float> input, output;
};

// Where x rises through 0 in [from, to), in frames, each crossing placed between its
// two samples by linear interpolation.
std::vector<double> risingCrossings (const std::vector<float>& x, double from, double to)
{
    std::vector<double> crossings;
    for (auto i = at (from) + 1; i < at (to); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            crossings.push_back (static_cast<double> (i - 1) + x[i - 1] / (x[i - 1] - x[i]));
    return crossings;
}

// Hz, from the first and the last rising crossing and the cycles between them.
double frequency (const std::vector<float>& x, double from, double to)
{
    const auto crossings = risingCrossings (x, from, to);
    return crossings.size() > 1 ? static_cast<double> (crossings.size() - 1) * rate / (crossings.back() - crossings.front()) : 0.0;
}

double pitchRatio (const Take& t, double from, double to)
{
    return frequency (t.output, from, to) / frequency (t.input, from, to);
}

// The pitch ratio of every cycle of the output in [from, to), against the input's
// pitch there, so that a pitch that wobbles cannot pass by averaging out.
std::vector<double> cyclePitchRatios (const Take& t, double from, double to)
{
    const auto crossings = risingCrossings (t.output, from, to);
    const auto inputHz = frequency (t.input, from, to);
    std::vector<double> ratios;
    for (std::size_t k = 1; k < crossings.size(); ++k)
        ratios.push_back (rate / (crossings[k] - crossings[k - 1]) / inputHz);
    return ratios;
}

double levelDb (const std::vector<float>& x, double from, double to)
{
    double sum = 0.0;
    for (auto i = at (from); i < at (to); ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return 10.0 * std::log10 (sum / static_cast<double> (at (to) - at (from)));
}

// The lag, in frames from `shortest` to `longest`, at which [from, to) comes back most
// alike (least squared difference): a repeating signal's period.
double period (const std::vector<float>& x, double from, double to, std::size_t shortest, std::size_t longest)
{
    auto best = shortest;
    auto least = std::numeric_limits<double>::infinity();
    for (auto lag = shortest; lag <= longest; ++lag)
    {
        double sum = 0.0;
        for (auto i = at (from); i < at (to); ++i)
            sum += (static_cast<double> (x[i + lag]) - x[i]) * (static_cast<double> (x[i + lag]) - x[i]);
        if (sum < least)
        {
            least = sum;
            best = lag;
        }
    }
    return static_cast<double> (best);
}

// The RMS of x[t] - x[t - lag] over the RMS of x[t], for t in [from, to): 0 when the
// output there is what it was `lag` frames before.
double repeatError (const std::vector<float>& x, double from, double to, std::size_t lag)
{
    double change = 0.0, power = 0.0;
    for (auto i = at (from); i < at (to); ++i)
    {
        const auto d = static_cast<double> (x[i]) - x[i - lag];
        change += d * d;
        power += static_cast<double> (x[i]) * x[i];
    }
    return std::sqrt (change / power);
}

struct Case
{
    const char* name;
    Parameters before, after; // `after` from the first block at or past `changeAt` seconds
    double changeAt;
    float (*input) (int frame);
    double seconds;
    bool lastHeadAlone; // measure the highest head by itself rather than the whole output
    std::vector<double> (*measure) (const Take&); // every value must lie within `tolerance` of `expected`
    double expected, tolerance;
};

void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

// No feedback before a freeze, so that the ring holds the input alone.
constexpr Parameters glideFrom { .dryWet = 1.0f, .bufferSize = 1.5f, .readSpeed = 0.0f, .headCount = 1.0f, .headRatio = 1.0f };
constexpr Parameters glideTo { .dryWet = 1.0f, .bufferSize = 0.25f, .readSpeed = 0.0f, .headCount = 1.0f, .headRatio = 1.0f };
constexpr Parameters looping { .dryWet = 1.0f, .bufferSize = 0.25f, .readSpeed = 1.0f, .headCount = 1.0f, .headRatio = 1.0f };
constexpr Parameters frozen { .freeze = true, .dryWet = 1.0f, .bufferSize = 0.25f, .readSpeed = 1.0f, .feedback = 1.0f, .headCount = 1.0f, .headRatio = 1.0f };
constexpr Parameters halfDry { .dryWet = 0.5f, .bufferSize = 3.0f, .readSpeed = 0.0f, .headCount = 1.0f, .headRatio = 1.0f };
constexpr Parameters fullWet { .dryWet = 1.0f, .bufferSize = 1.0f, .readSpeed = 0.0f, .headCount = 1.0f, .headRatio = 1.0f };
constexpr Parameters halfWet { .dryWet = 0.5f, .bufferSize = 1.0f, .readSpeed = 0.0f, .headCount = 1.0f, .headRatio = 1.0f };
// A head at speed 0.99 weighs 1 - 0.5 ln (0.99 + 0.01) = 1, so its wet is as loud as
// the input, and plays it 2.98 times higher, uncorrelated with the dry.
constexpr Parameters evenMix { .dryWet = 0.5f, .bufferSize = 1.0f, .readSpeed = 0.99f, .headCount = 1.0f, .headRatio = 1.0f };

// Heads 0 to `count` - 1 at speeds 0.25, 0.5, 1, 2.
constexpr Parameters fan (float count)
{
    return { .dryWet = 1.0f, .bufferSize = 1.0f, .readSpeed = 0.25f, .headCount = count, .headRatio = 2.0f };
}

// The loop frozen below: 0.25 s at 44.1 kHz is a span of 11 025 slots. A head at
// speed 1 visits positions 0 to 11 025 and starts again, 11 026 steps, two a frame;
// the read pointer stands still.
constexpr std::size_t loopFrames = (11025 + 1) / 2;

// Noise to fill the ring; from the freeze at 3 s silence, and from 4 s other, louder noise.
float freezeInput (int frame)
{
    if (frame < 3 * rate)
        return 0.5f * noise (frame, 1);
    return frame < 4 * rate ? 0.0f : noise (frame, 2);
}

const Case cases[] {
    // Shortening the buffer at 2.5 s leaves 1.25 s of distance to close: the pointer
    // (and a head standing on it) runs at speed 2 until about 3.75 s, then at 1.
    { "GlideBendsUpAnOctave", glideFrom, glideTo, 2.5, sine, 3.6, false,
      [] (const Take& t) { return cyclePitchRatios (t, 2.7, 3.6); }, 2.0, 0.01 },
    { "GlideSettlesOnTheInputPitch", glideFrom, glideTo, 2.5, sine, 5.5, false,
      [] (const Take& t) { return cyclePitchRatios (t, 4.5, 5.5); }, 1.0, 0.005 },

    // The loop's period while the new noise comes in, and the output then against the
    // output eight loops earlier, while the input was silent.
    { "FrozenRingLoopsAtItsSpan", looping, frozen, 3.0, freezeInput, 4.6, false,
      [] (const Take& t) { return std::vector { period (t.output, 4.2, 4.35, 500, 10000) }; }, static_cast<double> (loopFrames), 0.0 },
    { "FrozenRingIgnoresNewInput", looping, frozen, 3.0, freezeInput, 4.6, false,
      [] (const Take& t) { return std::vector { repeatError (t.output, 4.1, 4.5, 8 * loopFrames) }; }, 0.0, 1e-4 },

    // The dry path, while a 3 s buffer still reads the cleared ring.
    { "HalfDryWetPassesTheDryAtHalfPower", halfDry, halfDry, 0.0, sine, 1.5, false,
      [] (const Take& t) { return std::vector { levelDb (t.output, 0.2, 1.5) - levelDb (t.input, 0.2, 1.5) }; }, 10.0 * std::log10 (0.5), 0.05 },
    // The wet path, with the input silent from 1.5 s and the ring playing it back 1 s
    // later: all wet, then from 2 s half.
    { "HalfDryWetPassesTheWetAtHalfPower", fullWet, halfWet, 2.0, [] (int i) { return i < 1.5 * rate ? sine (i) : 0.0f; }, 2.5, false,
      [] (const Take& t) { return std::vector { levelDb (t.output, 2.05, 2.45) - levelDb (t.output, 1.6, 1.95) }; }, 10.0 * std::log10 (0.5), 0.05 },
    { "HalfDryWetKeepsThePowerOfTheInput", evenMix, evenMix, 0.0, sine, 3.5, false,
      [] (const Take& t) { return std::vector { levelDb (t.output, 2.5, 3.5) - levelDb (t.input, 2.5, 3.5) }; }, 0.0, 0.1 },

    // Head i at speed s = 0.25 * 2^i reads 1 + 2 s slots a frame behind a settled pointer.
    { "Head0PlaysAtReadSpeed", fan (1), fan (1), 0.0, sine, 3.5, true,
      [] (const Take& t) { return std::vector { pitchRatio (t, 2.5, 3.5) }; }, 1.0 + 2.0 * 0.25 * 1.0, 0.01 },
    { "Head1PlaysAtReadSpeedTimesRatio", fan (2), fan (2), 0.0, sine, 3.5, true,
      [] (const Take& t) { return std::vector { pitchRatio (t, 2.5, 3.5) }; }, 1.0 + 2.0 * 0.25 * 2.0, 0.01 },
    { "Head2PlaysAtReadSpeedTimesRatioSquared", fan (3), fan (3), 0.0, sine, 3.5, true,
      [] (const Take& t) { return std::vector { pitchRatio (t, 2.5, 3.5) }; }, 1.0 + 2.0 * 0.25 * 4.0, 0.01 },
    { "Head3PlaysAtReadSpeedTimesRatioCubed", fan (4), fan (4), 0.0, sine, 3.5, true,
      [] (const Take& t) { return std::vector { pitchRatio (t, 2.5, 3.5) }; }, 1.0 + 2.0 * 0.25 * 8.0, 0.01 },
};

// A new instance at 44.1 kHz, driven block by block with the case's records.
Take render (const Case& c, float headCount)
{
    Quillbramble engine (c.before, std::make_shared<ExchangeBuffer>());
    engine.prepare (rate);

    const auto frames = at (c.seconds);
    Take t { std::vector<float> (frames), std::vector<float> (frames) };
    for (std::size_t i = 0; i < frames; ++i)
        t.input[i] = c.input (static_cast<int> (i));

    std::vector<float> right (blockSize);
    for (std::size_t start = 0; start < frames; start += blockSize)
    {
        auto p = start < at (c.changeAt) ? c.before : c.after;
        p.headCount = headCount;
        engine.updateParameters (p);
        const auto n = static_cast<int> (std::min<std::size_t> (blockSize, frames - start));
        engine.process (&t.input[start], &t.input[start], &t.output[start], right.data(), n);
    }
    return t;
}

class Sound : public testing::TestWithParam<Case>
{
};

TEST_P (Sound, AtTheOutput)
{
    const auto& c = GetParam();
    auto take = render (c, c.before.headCount);

    // Without feedback the heads change neither the ring nor each other, so n heads'
    // average times n, less n - 1 heads' times n - 1, is the last head alone.
    if (const auto n = c.before.headCount; c.lastHeadAlone && n > 1.0f)
    {
        const auto fewer = render (c, n - 1.0f);
        for (std::size_t i = 0; i < take.output.size(); ++i)
            take.output[i] = n * take.output[i] - (n - 1.0f) * fewer.output[i];
    }

    const auto values = c.measure (take);
    ASSERT_FALSE (values.empty());
    const auto worst = *std::max_element (values.begin(), values.end(), [&c] (double a, double b) { return std::abs (a - c.expected) < std::abs (b - c.expected); });
    EXPECT_NEAR (worst, c.expected, c.tolerance) << "the farthest of " << values.size() << " measurements";
}

INSTANTIATE_TEST_SUITE_P (, Sound, testing::ValuesIn (cases), [] (const testing::TestParamInfo<Case>& info) { return std::string (info.param.name); });
} // namespace
