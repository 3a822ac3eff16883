// One full repaint of the editor in JUCE's software renderer: the panel from its
// cached image, the invisible controls and the head display over them. Also counts
// how often the panel itself is painted over 100 timer repaints (it should be never,
// after the first display).
#include "editor/BackgroundComponent.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
struct OpenEditor
{
    explicit OpenEditor (int size)
    {
        // Something moving to draw: four heads fanned out, published by the engine.
        set (parameters::id::headCount, 4.0f);
        set (parameters::id::headRatio, 1.7f);
        set (parameters::id::readSpeed, -1.3f);
        set (parameters::id::dryWet, 0.6f);
        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 4; ++block)
            processor.processBlock (buffer, midi);

        editor->setVisible (true);
        editor->setSize (size, size);
    }

    ~OpenEditor() { processor.editorBeingDeleted (editor.get()); }

    void set (const char* id, float value) { parameters::setPlainValue (processor.valueTreeState, id, value); }

    void paint (juce::Image& image) const
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }

    BackgroundComponent& panel() const  { return dynamic_cast<BackgroundComponent&> (*editor->getChildComponent (0)); }

    QuillbrambleProcessor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };
};

// Whether the picture shows the panel as drawn for `layout`: its solid innermost
// circle inked all round.
bool showsPanelOf (const juce::Image& image, const RingLayout& layout)
{
    const auto radius = layout.dryWetBounds.getWidth() / 2 - layout.ringWidth / 2 + 10;
    for (int k = 0; k < 16; ++k)
    {
        const auto angle = juce::MathConstants<float>::twoPi * static_cast<float> (k) / 16.0f;
        const auto x = juce::roundToInt (layout.centre + radius * std::sin (angle));
        const auto y = juce::roundToInt (layout.centre - radius * std::cos (angle));
        auto darkest = 1.0f;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                darkest = std::min (darkest, image.getPixelAt (x + dx, y + dy).getBrightness());
        if (darkest > 0.9f)
            return false;
    }
    return true;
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
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    open.paint (image);   // the first display paints the panel into its cache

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

BENCHMARK (editorRepaint)->ArgName ("size")->Arg (600)->Arg (1200)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
