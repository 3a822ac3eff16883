// The editor in a real top-level window, as a user has it: on an X server of its own
// (Xvfb), repainting every 16 ms over a processor whose four heads move, fed blocks in
// real time by an audio thread of its own, or with no audio at all (a still picture).
// Prints, at 600 and at 1200 px, the CPU of the GUI thread and of the whole process, in
// per cent of one core, and the repaints per second, each over 20 s (or the seconds
// given) after 2 s to settle; or at one size only, for a profile. Run by hand, never as
// a test:
//
//     window_benchmark [seconds [size]]
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "tests/support/VirtualDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double settleSeconds = 2.0;

double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

// Over the editor, painting nothing: the window paints it whenever it paints the editor.
struct PaintCounter : juce::Component
{
    PaintCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

// Blocks of noise through the processor at the pace of 48 kHz, as a host's audio thread.
class AudioThread
{
public:
    explicit AudioThread (QuillbrambleProcessor& p) : processor (p), thread ([this] { run(); }) {}

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (7);
        const auto period = std::chrono::duration<double> (blockSize / sampleRate);
        auto next = std::chrono::steady_clock::now();

        while (! stop)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);
            processor.processBlock (buffer, midi);
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    QuillbrambleProcessor& processor;
    std::atomic<bool> stop { false };
    std::thread thread;
};

struct Configuration
{
    int size;
    bool animated;
};

// The editor and the counter over it, filling the window.
struct Content : juce::Component
{
    explicit Content (juce::AudioProcessorEditor& e) : editor (e)
    {
        // The editor covers it, opaque, as a host's window holds it.
        setOpaque (true);
        addAndMakeVisible (editor);
        addAndMakeVisible (counter);
    }

    void resized() override
    {
        editor.setBounds (getLocalBounds());
        counter.setBounds (getLocalBounds());
    }

    juce::AudioProcessorEditor& editor;
    PaintCounter counter;
};

// One window open, as the Standalone's is: the processor, its audio (if any), and a
// top-level window holding the editor.
struct OpenWindow
{
    explicit OpenWindow (const Configuration& c)
    {
        const auto& tree = processor.valueTreeState;
        parameters::setPlainValue (tree, parameters::id::headCount, 4.0f);
        parameters::setPlainValue (tree, parameters::id::headRatio, 1.7f);
        parameters::setPlainValue (tree, parameters::id::readSpeed, -1.3f);
        parameters::setPlainValue (tree, parameters::id::dryWet, 0.6f);
        processor.prepareToPlay (sampleRate, blockSize);
        if (c.animated)
            audio = std::make_unique<AudioThread> (processor);

        editor.reset (processor.createEditorIfNeeded());
        content = std::make_unique<Content> (*editor);
        content->setSize (c.size, c.size);
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (content.get(), true);
        window.setTopLeftPosition (0, 0);
        window.setVisible (true);
    }

    ~OpenWindow()
    {
        audio.reset();
        window.clearContentComponent();
        content.reset();
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    QuillbrambleProcessor processor;
    std::unique_ptr<AudioThread> audio;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<Content> content;
    juce::DocumentWindow window { "Quillbramble", juce::Colours::white, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton };
};

// Opens each configuration's window in turn on the message thread, measures it, prints
// the figures and stops the loop after the last.
class Run : private juce::Timer
{
public:
    Run (double measuredSeconds, int onlySize) : seconds (measuredSeconds)
    {
        if (onlySize > 0)
            configurations = { { onlySize, true }, { onlySize, false } };

        std::printf ("The editor in a window under Xvfb, four heads, %g s each after %g s to settle; CPU in %% of one core\n\n",
                     seconds, settleSeconds);
        std::printf ("%-8s %-10s %12s %10s %12s\n", "size", "picture", "GUI thread", "process", "repaints/s");
        startTimer (50);
    }

private:
    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes() / 1000.0;

        if (window == nullptr)
        {
            if (next == configurations.size())
            {
                stopTimer();
                juce::MessageManager::getInstance()->stopDispatchLoop();
                return;
            }
            window = std::make_unique<OpenWindow> (configurations[next]);
            opened = now;
            measuring = false;
            return;
        }

        if (! measuring && now - opened >= settleSeconds)
        {
            measuring = true;
            started = now;
            gui = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
            all = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
            paints = window->content->counter.paints;
            return;
        }

        if (measuring && now - started >= seconds)
        {
            const auto elapsed = now - started;
            const auto& c = configurations[next];
            std::printf ("%-8s %-10s %11.1f%% %9.1f%% %12.1f\n", (juce::String (c.size) + " px").toRawUTF8(), c.animated ? "animated" : "still",
                         100.0 * (cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - gui) / elapsed,
                         100.0 * (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - all) / elapsed,
                         static_cast<double> (window->content->counter.paints - paints) / elapsed);
            std::fflush (stdout);
            window.reset();
            ++next;
        }
    }

    std::vector<Configuration> configurations { { 600, true }, { 600, false }, { 1200, true }, { 1200, false } };
    double seconds;
    size_t next = 0;
    std::unique_ptr<OpenWindow> window;
    bool measuring = false;
    double opened = 0.0, started = 0.0, gui = 0.0, all = 0.0;
    int paints = 0;
};
} // namespace

int main (int argc, char** argv)
{
    const auto seconds = argc > 1 ? std::atof (argv[1]) : 20.0;
    const auto size = argc > 2 ? std::atoi (argv[2]) : 0;
    if (argc > 3 || ! (seconds > 0.0) || (argc > 2 && ! (size >= 100 && size <= 1600)))
    {
        std::fprintf (stderr, "usage: window_benchmark [seconds [size]]   (20 s a window, at 600 and 1200 px, by default;\n"
                              "                                          a size from 100 to 1600 px)\n");
        return 2;
    }

    // Room for the largest window.
    VirtualDisplay display ("1600x1600x24");
    if (display.name.isEmpty())
    {
        std::fprintf (stderr, "window_benchmark: Xvfb could not be started\n");
        return 1;
    }
    setenv ("DISPLAY", display.name.toRawUTF8(), 1);

    // The framework asks the server for a window manager's properties, which Xvfb alone
    // has not; an application of its own ignores the errors, as this program does.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    const juce::ScopedJuceInitialiser_GUI juce;
    {
        Run run (seconds, size);
        juce::MessageManager::getInstance()->runDispatchLoop();
    }
    return 0;
}
