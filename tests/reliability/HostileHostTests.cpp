/*
 * Drives the processor the way a misbehaving host would, with buffers that do not fit the agreed
 * layout or block size and with calls out of order. The first test runs two equally set up
 * processors in step and demands identical samples, so the engine's own output is the reference.
 * The second uses a single processor and asks only that its output stays clean and is not silent
 * throughout.
 */
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr double rate = 48000.0;
constexpr int preparedBlock = 512;

using Layout = juce::AudioProcessor::BusesLayout;

Layout layoutOf (int channels)
{
    const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
    return { { set }, { set } };
}

// Two processors alike: one gets the host's odd buffers, its twin the buffers the
// layout promises with the same signal in them.
struct Twins
{
    // Both processors get the same calls in the same order, because their outputs are later
    // compared for exact equality; a difference in setup would look like a fault in the channel
    // handling.
    explicit Twins (int layoutChannels) : channels (layoutChannels)
    {
        for (auto* p : { &hosted, &twin })
        {
            EXPECT_TRUE (p->setBusesLayout (layoutOf (channels)));
            p->prepareToPlay (rate, preparedBlock);
            harness::setPlain (*p, "dry_wet", 0.7f);
            harness::setPlain (*p, "buffer_size", 0.02f);
            harness::setPlain (*p, "feedback", 0.6f);
            harness::setPlain (*p, "nb_head", 3.0f);
            harness::setPlain (*p, "head_ratio", 1.5f);
        }
    }

    // One block of `frames` frames in a buffer of `bufferChannels` channels.
    void block (int bufferChannels, int frames)
    {
        juce::AudioBuffer<float> odd (bufferChannels, frames);
        harness::fillNoise (odd, random);
        // processBlock overwrites its buffer, so the copy is taken first. It is both the twin's
        // input and the reference for samples that must not change.
        const auto sent = odd;
        hosted.processBlock (odd, midi);

        // The twin is skipped here, which is how a moved engine is caught: had hosted advanced on
        // a one-channel buffer in a stereo layout, the next full block could differ from the
        // twin's. With 0 channels there are no samples to compare, so later blocks are the only
        // check.
        if (bufferChannels < channels)
        {
            expectSame (odd, sent, bufferChannels);
            return;
        }

        juce::AudioBuffer<float> expected (channels, frames);
        for (int c = 0; c < channels; ++c)
            expected.copyFrom (c, 0, sent, c, 0, frames);
        twin.processBlock (expected, midi);

        expectSame (odd, expected, channels);
        for (int c = channels; c < bufferChannels; ++c)
            for (int i = 0; i < frames; ++i)
                ASSERT_EQ (odd.getSample (c, i), sent.getSample (c, i)) << "extra channel " << c << " frame " << i;
    }

    static void expectSame (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channelCount)
    {
        for (int c = 0; c < channelCount; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << " frame " << i;
    }

    const int channels;
    QuillbrambleProcessor hosted, twin;
    juce::MidiBuffer midi;
    juce::Random random { 11 };
};
} // namespace

// A buffer short of channels is left as it came and the engine does not move; a
// buffer with more is processed in its first channels and the rest left alone.
TEST (HostileHost, BuffersWithOtherChannelCountsThanTheLayout)
{
    for (const auto layoutChannels : { 1, 2 })
    {
        SCOPED_TRACE (testing::Message() << "layout of " << layoutChannels << " channels");
        Twins twins (layoutChannels);

        // The same twins live through all the rounds, so a slip in one block can still surface in
        // a later one. The longest blocks have 2048 frames, four times the prepared size.
        for (int round = 0; round < 40; ++round)
            for (const auto bufferChannels : { 0, layoutChannels - 1, layoutChannels, layoutChannels + 1, 8 })
                for (const auto frames : { 0, 1, 64, 4 * preparedBlock })
                {
                    SCOPED_TRACE (testing::Message() << "round " << round << ", " << bufferChannels << " channels, " << frames << " frames");
                    twins.block (bufferChannels, frames);
                    // A failed ASSERT inside block() leaves only the function it stands in, so the
                    // loop has to look for the failure itself to stop at the first one.
                    ASSERT_FALSE (testing::Test::HasFatalFailure());
                }
    }
}

// Calls in an order no host should use still leave a working instance.
TEST (HostileHost, ProcessingBeforePreparingAndAfterReleasing)
{
    QuillbrambleProcessor processor;
    juce::MidiBuffer midi;
    juce::Random random { 5 };
    harness::setPlain (processor, "dry_wet", 1.0f);
    harness::setPlain (processor, "buffer_size", 0.01f);

    // Plays 400 blocks of 256 frames, 102400 in all or about 2.1 seconds at 48000 Hz. One unclean
    // block ends it with false, and so does output that is zero from start to end.
    const auto playsSignal = [&] {
        auto heard = false;
        for (int b = 0; b < 400; ++b)
        {
            juce::AudioBuffer<float> buffer (2, 256);
            harness::fillNoise (buffer, random);
            processor.processBlock (buffer, midi);
            if (! harness::isClean (buffer))
                return false;
            heard |= buffer.getMagnitude (0, buffer.getNumSamples()) > 0.0f;
        }
        return heard;
    };

    EXPECT_TRUE (playsSignal()) << "before any prepareToPlay";
    processor.releaseResources();
    processor.releaseResources();
    EXPECT_TRUE (playsSignal()) << "after releaseResources";

    for (const auto bad : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1.0e12 })
    {
        processor.prepareToPlay (bad, preparedBlock);
        EXPECT_TRUE (playsSignal()) << "after prepareToPlay (" << bad << ")";
    }

    // No release between the two calls, and both rate and block size change. The values checked
    // below were set once at the start, so they also show that no prepare or release has reset
    // them.
    processor.prepareToPlay (96000.0, 32);
    processor.prepareToPlay (22050.0, 8192);
    EXPECT_TRUE (playsSignal()) << "after two prepareToPlay calls in a row";
    EXPECT_FLOAT_EQ (harness::plain (processor, "dry_wet"), 1.0f);
    EXPECT_FLOAT_EQ (harness::plain (processor, "buffer_size"), 0.01f);
}
