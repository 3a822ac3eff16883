#include "editor/RingLayout.h"
#include "tests/support/Ink.h"
#include "tests/tools/ToolHarness.h"

#include <cmath>

using namespace toolharness;

namespace
{
struct ToolDemoAndSnapshot : ToolTest
{};

juce::Image picture (const juce::File& png)
{
    return juce::ImageFileFormat::loadFrom (png);
}

bool hasInk (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto first = pixels.getPixelColour (0, 0);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y) != first)
                return true;

    return false;
}

// What the head display shows of the heads in a picture of the editor: whether each
// of the four head segments is black (an active head) rather than light grey, and
// whether needle 3 stands where a head ratio of 1 puts it. Before anything is
// published, every segment and needle is grey and the needles all point down.
struct Heads
{
    explicit Heads (const juce::Image& image)
    {
        RingLayout layout;
        layout.update (image.getWidth());
        const juce::Point<float> centre { layout.centre, layout.centre };
        const auto pi = juce::MathConstants<float>::pi;

        const auto segmentRadius = layout.nbHeadBounds.getWidth() / 2 - layout.ringWidth / 2 + 10;
        for (int k = 0; k < 4; ++k)
            segmentBlack.push_back (ink::near (image, ink::at (centre, segmentRadius, -(float) k * pi / 2 - pi / 4)) >= black);

        // Needle 3 at 2 pi (3/16)^1.5 counter-clockwise from 6 o'clock, across the
        // head-ratio ring.
        const auto needleAngle = pi - 2 * pi * std::pow (0.1875f, 1.5f);
        const auto needleRadius = layout.headRatioBounds.getWidth() / 2 - layout.ringWidth / 2;
        needle3Fanned = ink::near (image, ink::at (centre, needleRadius, needleAngle)) >= black;
    }

    // Light grey is about 44 dark, the black lines well over 100.
    static constexpr int black = 100;
    std::vector<bool> segmentBlack;
    bool needle3Fanned;
};
} // namespace

TEST_F (ToolDemoAndSnapshot, DemoWritesTheSignalAndThreeRendersWithAPictureEach)
{
    const auto run = runTool ({ "demo", file ("demo").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto signal = read (file ("demo/signal.wav"));
    ASSERT_EQ (signal.samples.getNumChannels(), 2);
    EXPECT_GT (signal.samples.getMagnitude (0, signal.samples.getNumSamples()), 0.1f);

    juce::Array<juce::AudioBuffer<float>> renders;

    for (const auto* name : { "glide", "freeze", "reverse-fan" })
    {
        SCOPED_TRACE (name);
        const auto render = read (file ("demo").getChildFile (name + juce::String (".wav")));
        ASSERT_EQ (render.samples.getNumChannels(), 2);
        EXPECT_EQ (render.sampleRate, signal.sampleRate);
        // The signal and two seconds to ring out.
        EXPECT_EQ (render.samples.getNumSamples(), signal.samples.getNumSamples() + 2 * static_cast<int> (signal.sampleRate));
        EXPECT_GT (render.samples.getMagnitude (0, render.samples.getNumSamples()), 0.1f);

        for (const auto& other : renders)
            EXPECT_GT (largestDifference (render.samples, other), 0.1f);

        renders.add (render.samples);

        const auto image = picture (file ("demo").getChildFile (name + juce::String (".png")));
        EXPECT_EQ (image.getWidth(), 600);
        EXPECT_EQ (image.getHeight(), 600);
        EXPECT_TRUE (hasInk (image));
    }

    // Nothing else, and no unfinished file left beside them.
    EXPECT_EQ (fileNames (file ("demo")).joinIntoString (" "),
               "freeze.png freeze.wav glide.png glide.wav reverse-fan.png reverse-fan.wav signal.wav");
}

TEST_F (ToolDemoAndSnapshot, SnapshotDrawsTheEditorAtTheSizeAsked)
{
    const auto run = runTool ({ "snapshot", file ("editor.png").getFullPathName(), "--size", "512", "--nb_head", "4" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto image = picture (file ("editor.png"));
    EXPECT_EQ (image.getWidth(), 512);
    EXPECT_EQ (image.getHeight(), 512);

    // The engine ran before the picture and published four heads at a head ratio of 1.
    const Heads four (image);
    EXPECT_EQ (four.segmentBlack, (std::vector<bool> { true, true, true, true }));
    EXPECT_TRUE (four.needle3Fanned);

    ASSERT_EQ (runTool ({ "snapshot", file ("one.png").getFullPathName(), "--size", "512" }).exitCode, 0);
    EXPECT_EQ (Heads (picture (file ("one.png"))).segmentBlack, (std::vector<bool> { true, false, false, false }));
}

// Short of memory for the picture asked for, the tool says so before it draws, where
// the framework would crash drawing it, and writes nothing; a smaller one is drawn.
TEST_F (ToolDemoAndSnapshot, SnapshotRefusesAPictureTheMemoryCannotHold)
{
    if (! addressSpaceCanBeLimited)
        GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit an address-space limit";

    // 200 MB of address space: the tool starts and draws 600 × 600 in under 30 MB,
    // and 4096 × 4096 takes 215 MB.
    const auto before = fileNames (folder);
    const auto large = runToolWithLimit ("-v 200000", { "snapshot", file ("large.png").getFullPathName(), "--size", "4096" });
    EXPECT_NE (large.exitCode, 0);
    EXPECT_TRUE (large.output.contains ("cannot draw a picture of 4096 x 4096")) << large.output;
    EXPECT_EQ (fileNames (folder), before);

    const auto small = runToolWithLimit ("-v 200000", { "snapshot", file ("small.png").getFullPathName() });
    EXPECT_EQ (small.exitCode, 0) << small.output;
    EXPECT_EQ (picture (file ("small.png")).getWidth(), 600);
}
