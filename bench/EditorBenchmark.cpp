// One full repaint of the editor in JUCE's software renderer: the panel from its
// cached image, the invisible controls and the head display over them. Also counts
// how often the panel itself is painted over 100 timer repaints: never, after the
// first display, up to the 4096 square its image may cover; at every repaint beyond.
#include "plugin/Parameters.h"
#include "tests/support/Ink.h"
#include "tests/support/OpenEditor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>

namespace
{
// Something moving to draw: four heads fanned out, published by the engine.
void publishFourHeads (QuillbrambleProcessor& processor)
{
    const auto& tree = processor.valueTreeState;
    parameters::setPlainValue (tree, parameters::id::headCount, 4.0f);
    parameters::setPlainValue (tree, parameters::id::headRatio, 1.7f);
    parameters::setPlainValue (tree, parameters::id::readSpeed, -1.3f);
    parameters::setPlainValue (tree, parameters::id::dryWet, 0.6f);
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
        processor.processBlock (buffer, midi);
}

// Whether the picture shows the panel as drawn for `layout`: its solid innermost
// circle inked all round.
bool showsPanelOf (const juce::Image& image, const RingLayout& layout)
{
    const auto radius = layout.dryWetBounds.getWidth() / 2 - layout.ringWidth / 2 + 10;
    const auto inked = ink::around (image, { layout.centre, layout.centre }, radius, 16, 26);
    return std::all_of (inked.begin(), inked.end(), [] (bool b) { return b; });
}

// The panel draws from whatever layout it is given, at every paint of its own. Offered
// a different layout before each timer repaint, its picture tells whether it painted.
int panelPaintsOver100Repaints (OpenEditor& open, juce::Image& image)
{
    auto& timer = dynamic_cast<juce::Timer&> (*open.editor);
    auto& panel = open.panel();
    auto* const own = panel.layout;
    RingLayout offered;
    auto paints = 0;

    for (int i = 0; i < 100; ++i)
    {
        offered.update (i % 2 == 0 ? 400 : 440);
        panel.layout = &offered;
        timer.timerCallback();
        open.paint (image);
        paints += showsPanelOf (image, offered) ? 1 : 0;
    }

    panel.layout = own;
    return paints;
}

void editorRepaint (benchmark::State& state)
{
    const auto size = static_cast<int> (state.range (0));
    OpenEditor open (size);
    publishFourHeads (open.processor);
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    open.paint (image); // the first display paints the panel into its cache

    const auto panelPaints = panelPaintsOver100Repaints (open, image);

    for (auto _ : state)
    {
        open.paint (image);
        benchmark::DoNotOptimize (image.getPixelAt (size / 2, size / 2));
    }

    // The time per iteration is the time of one paint.
    state.counters["panel_paints_in_100"] = panelPaints;
}
} // namespace

BENCHMARK (editorRepaint)->ArgName ("size")->Arg (600)->Arg (1200)->Arg (4096)->Arg (8192)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
