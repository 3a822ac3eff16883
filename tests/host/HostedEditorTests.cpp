#include "tests/host/PluginHost.h"
#include "tests/host/XScreen.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>

using Format = PluginHost::Format;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// An X server for the suite's windows, up before the framework first connects to one and
// stopped only when the process ends, after the framework has let go of it.
const VirtualDisplay& display()
{
    static const VirtualDisplay server;
    return server;
}

// A host's audio thread: a block of noise about every 10 ms, each after a random value
// for one parameter, as automation sends them. It counts the blocks it played, and the
// samples among them that were not finite numbers.
class AudioThread : private juce::Thread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : juce::Thread ("host audio"), plugin (p) { startThread(); }
    ~AudioThread() override { stopThread (10000); }

    int blocks() const noexcept { return played.load(); }
    int nonFiniteSamples() const noexcept { return nonFinite.load(); }

private:
    void run() override
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (3);
        const auto& parameters = plugin.getParameters();

        while (! threadShouldExit())
        {
            parameters[random.nextInt (parameters.size())]->setValue (random.nextFloat());
            harness::fillNoise (buffer, random);
            plugin.processBlock (buffer, midi);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    nonFinite += ! std::isfinite (buffer.getSample (c, i));

            ++played;
            wait (10);
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<int> played { 0 }, nonFinite { 0 };
};

// The window a host opens for a plug-in's editor, which owns it.
struct EditorWindow : juce::DocumentWindow
{
    explicit EditorWindow (juce::AudioProcessorEditor* editor)
        : juce::DocumentWindow ("Quillbramble", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (editor, true);
        setVisible (true);
    }
};

void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// How much of a component's area on the screen is white, the colour of the editor's
// panel: the host's window around it is black.
double whiteFraction (const juce::Component& component)
{
    const auto area = component.getScreenBounds();
    const auto colours = xscreen::pixels (area.getX(), area.getY(), area.getWidth(), area.getHeight());
    if (colours.empty())
        return 0.0;
    return static_cast<double> (std::count (colours.begin(), colours.end(), 0xffffffu)) / static_cast<double> (colours.size());
}

// Runs the message loop until most of the editor shows on the screen, for two seconds
// at most: the plug-in's window is mapped and painted a few messages after it is made.
double shownFraction (const juce::Component& editor)
{
    auto fraction = 0.0;
    for (int slice = 0; slice < 40 && fraction < 0.8; ++slice)
    {
        runMessageLoopFor (50);
        fraction = whiteFraction (editor);
    }
    return fraction;
}

struct HostedEditorTest : testing::TestWithParam<Format>
{
    static void SetUpTestSuite()
    {
        if (display().name.isNotEmpty())
            setenv ("DISPLAY", display().name.toRawUTF8(), 1);
        xscreen::ignoreErrors();
    }

    void SetUp() override
    {
        if (display().name.isEmpty())
        {
            if (VirtualDisplay::isRequired())
                FAIL() << "Xvfb did not start";
            GTEST_SKIP() << "Xvfb did not start";
        }

        juce::String error;
        hosted = host.load (GetParam(), error);
        ASSERT_NE (hosted, nullptr) << error;
        hosted->enableAllBuses();
        hosted->prepareToPlay (rate, blockSize);
    }

    void TearDown() override
    {
        if (hosted != nullptr)
            hosted->releaseResources();
    }

    PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> hosted;
};
} // namespace

// A user opens and closes the editor again and again while the host plays and automates
// every parameter. Each time the editor opens at its own size, shows and paints for a
// while; the audio goes on all the while, finite; closing it leaves nothing behind that
// the audio thread or the next editor would touch.
TEST_P (HostedEditorTest, OpensAndClosesAgainAndAgainWhileAudioPlays)
{
    ASSERT_TRUE (hosted->hasEditor());
    AudioThread audio (*hosted);

    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE (testing::Message() << "opening " << round);
        auto* editor = hosted->createEditorIfNeeded();
        ASSERT_NE (editor, nullptr);
        EditorWindow window (editor);

        const auto blocksBefore = audio.blocks();
        runMessageLoopFor (250);
        EXPECT_EQ (editor->getWidth(), 600);
        EXPECT_EQ (editor->getHeight(), 600);

        // The plug-in's own window, innermost in the host's, mapped at the editor's size.
        const auto inner = xscreen::innermostWindowIn (reinterpret_cast<unsigned long> (window.getPeer()->getNativeHandle()));
        ASSERT_TRUE (inner.has_value());
        EXPECT_TRUE (inner->viewable);
        EXPECT_EQ (inner->width, 600);
        EXPECT_EQ (inner->height, 600);

        // On the screen, where the host lays out its windows every time: JUCE's LV2
        // host now and then leaves the inner of the two windows it embeds a UI in at 1 by
        // 1 pixel (a race between the two, in one opening of ten to twenty here), and
        // then shows nothing of the plug-in's window, which is in place at its size.
        if (GetParam() == Format::vst3)
            EXPECT_GT (shownFraction (*editor), 0.8) << "the editor does not show";

        EXPECT_GT (audio.blocks(), blocksBefore) << "the audio stopped while the editor was open";
        EXPECT_EQ (hosted->getActiveEditor(), editor);

        window.clearContentComponent();
        EXPECT_EQ (hosted->getActiveEditor(), nullptr);
        runMessageLoopFor (50);
    }

    const auto blocksAfter = audio.blocks();
    runMessageLoopFor (100);
    EXPECT_GT (audio.blocks(), blocksAfter) << "the audio stopped once the editor had closed";
    EXPECT_EQ (audio.nonFiniteSamples(), 0);
}

INSTANTIATE_TEST_SUITE_P (Formats,
                          HostedEditorTest,
                          testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& info) { return PluginHost::nameOf (info.param).toStdString(); });
