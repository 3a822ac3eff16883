#include "tests/tools/ToolHarness.h"

using namespace toolharness;

namespace
{
struct ToolDemoAndSnapshot : ToolTest {};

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
    EXPECT_TRUE (hasInk (image));
}
