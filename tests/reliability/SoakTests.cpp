/*
 * Pushes long stretches of randomly varied audio through the processor, ten minutes in stereo and
 * one in mono, and checks every block's output. Before each block some parameters move, and now
 * and then the rate changes; block length and kind of input are drawn at random too. Time is
 * counted in frames divided by the current rate, not by the clock. After a block of NaN an extra
 * dry block checks that nothing of it lingers.
 */
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
constexpr int preparedBlock = 512;
constexpr double soakSeconds = 600.0;

// What a hostile or careless host may put into a block.
enum class Input
{
    // Must stay first, with the five hostile kinds after it: run() picks one of those by casting a
    // number from 1 to 5.
    music,
    nan,
    infinities,
    huge,
    subnormals,
    dc
};

void fill (juce::AudioBuffer<float>& buffer, Input input, juce::Random& random)
{
    // About 1.4e-42, far below the smallest normal float of about 1.2e-38, so the product is still
    // subnormal.
    const auto subnormal = std::numeric_limits<float>::denorm_min() * 1000.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Alternates along the frames and between channels: frame 0 is positive in channel 0
            // and negative in channel 1, frame 1 the other way round.
            const auto sign = (i + c) % 2 == 0 ? 1.0f : -1.0f;
            float value = 0.0f;
            switch (input)
            {
                // clang-format off
                case Input::music:      value = 0.8f * std::sin (0.01f * static_cast<float> (i)) + 0.1f * (random.nextFloat() - 0.5f); break;
                case Input::nan:        value = std::numeric_limits<float>::quiet_NaN(); break;
                case Input::infinities: value = sign * std::numeric_limits<float>::infinity(); break;
                case Input::huge:       value = sign * 1.0e30f; break;
                case Input::subnormals: value = sign * subnormal; break;
                case Input::dc:         value = c == 0 ? 1.0f : -1.0f; break;
                    // clang-format on
            }
            buffer.setSample (c, i, value);
        }
}

void automate (QuillbrambleProcessor& processor, juce::Random& random)
{
    // Each parameter has a one in four chance of moving in a block. One that moves goes to an end
    // of its range in two cases out of ten, since a random float would hardly ever hit 0.0 or 1.0
    // exactly.
    for (const auto& definition : parameters::table)
    {
        const auto* id = definition.id;
        if (random.nextInt (4) != 0)
            continue;

        auto& p = harness::parameter (processor, id);
        const auto roll = random.nextInt (10);
        // Feedback goes to exactly 1.0 (the freeze) and back now and then.
        p.setValueNotifyingHost (roll == 0 ? 1.0f : roll == 1 ? 0.0f
                                                              : random.nextFloat());
    }
}

// Silence in, dry only: after any hostile input the output must be the input again.
bool followsTheSignalAgain (QuillbrambleProcessor& processor, int channels, juce::Random& random)
{
    // Stays at 0 after the check, until automate() happens to move it again.
    harness::setPlain (processor, "dry_wet", 0.0f);
    juce::AudioBuffer<float> buffer (channels, 256);
    juce::MidiBuffer midi;
    // The music input peaks at about 0.85, within full scale, so clipping at 1.0 would not alter
    // it and the output can be compared exactly. A NaN left in the output fails as well, being
    // unequal to everything.
    fill (buffer, Input::music, random);
    const juce::AudioBuffer<float> input (buffer);
    processor.processBlock (buffer, midi);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::not_equal_to<float>() (buffer.getSample (c, i), input.getSample (c, i)))
                return false;
    return true;
}

struct Soak
{
    void run (QuillbrambleProcessor& processor, int channels, double seconds)
    {
        // Seeded by the channel count, 2028 for stereo and 2027 for mono, so a failing block
        // number can be reached again by running the same layout.
        juce::Random random (2026 + channels);
        juce::MidiBuffer midi;
        const std::array<double, 5> rates { 44100.0, 48000.0, 96000.0, 22050.0, 8000.0 };
        double rate = 48000.0;
        processor.prepareToPlay (rate, preparedBlock);

        double played = 0.0;
        long block = 0;
        for (; played < seconds; ++block)
        {
            // First true at block 2999, then every 3000 blocks. About half of these changes skip
            // releaseResources, and the rate drawn may be the one already in use.
            if (block % 3000 == 2999)
            {
                if (random.nextBool())
                    processor.releaseResources();
                rate = rates[static_cast<size_t> (random.nextInt (static_cast<int> (rates.size())))];
                processor.prepareToPlay (rate, preparedBlock);
            }

            automate (processor, random);

            // Single frames, ordinary blocks and blocks longer than the prepared size.
            const auto roll = random.nextInt (20);
            // One block in twenty is a single frame and one in twenty has 2048; the rest have 1 to
            // 1024, so even ordinary blocks often exceed the prepared 512.
            const auto frames = roll == 0 ? 1 : roll == 1 ? 4 * preparedBlock
                                                          : 1 + random.nextInt (2 * preparedBlock);
            const auto input = random.nextInt (40) == 0 ? static_cast<Input> (1 + random.nextInt (5)) : Input::music;

            juce::AudioBuffer<float> buffer (channels, frames);
            fill (buffer, input, random);
            processor.processBlock (buffer, midi);
            played += frames / rate;

            ASSERT_TRUE (harness::isClean (buffer)) << "block " << block << ", input kind " << static_cast<int> (input);

            if (input == Input::nan)
            {
                // Runs straight after the NaN block with no prepare in between, so the processor
                // has to recover by itself. These 256 frames are not added to played.
                ASSERT_TRUE (followsTheSignalAgain (processor, channels, random)) << "block " << block;
            }
        }
        // Reached only when every check has passed; a failed ASSERT returns earlier and leaves the
        // count at 0.
        blocks = block;
    }

    long blocks = 0;
};
} // namespace

TEST (Soak, TenMinutesOfHostileAutomationStayFiniteAndClipped)
{
    for (const auto& layout : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        SCOPED_TRACE (layout.getDescription().toStdString());
        QuillbrambleProcessor processor;
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout);
        buses.outputBuses.add (layout);
        ASSERT_TRUE (processor.setBusesLayout (buses));

        Soak soak;
        soak.run (processor, layout.size(), layout == juce::AudioChannelSet::stereo() ? soakSeconds : soakSeconds / 10);
        // A full run cannot fall short of this: even if the first 1000 blocks all had 2048 frames,
        // at the starting 48000 Hz they would cover about 43 seconds, less than the 60 that mono
        // plays.
        EXPECT_GT (soak.blocks, 1000);
    }
}
