#include "tools/Demo.h"

#include "plugin/FactoryPresets.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "tools/AudioOutput.h"
#include "tools/DemoSignal.h"
#include "tools/EditorSnapshot.h"
#include "tools/Renderer.h"

#include <sndfile.h>

#include <iostream>
#include <utility>
#include <vector>

namespace
{
using Values = std::vector<std::pair<const char*, float>>;

// Each render starts from a factory preset, whose key names its files.
struct Setting
{
    const char* preset;
    const char* description;
    // Set between blocks once half of the signal has been played.
    Values atHalf;
};

namespace id = parameters::id;

const Setting settings[] {
    { "glide", "the buffer shrinks from 1.5 s to 0.25 s halfway: the read pointer speeds up and the pitch bends up", { { id::bufferSize, 0.25f } } },
    { "freeze", "full feedback halfway freezes the ring; four heads loop through it as a chord", { { id::feedback, 1.0f }, { id::dryWet, 1.0f } } },
    { "reverse-fan", "four heads play backwards, slowly, each a little faster than the one before", {} },
};

constexpr double tailSeconds = 2.0;
const SoundFileFormat wav24 (SF_FORMAT_WAV | SF_FORMAT_PCM_24);
constexpr int snapshotSize = 600;

void set (QuillbrambleProcessor& processor, const Values& values)
{
    for (const auto& [id, value] : values)
        parameters::setPlainValue (processor.valueTreeState, id, value);
}

void writeSignal (const juce::AudioBuffer<float>& signal, const juce::File& file)
{
    AudioOutput output (file, wav24, static_cast<int> (DemoSignal::sampleRate), signal.getNumChannels(),
                        signal.getNumSamples());
    output.write (signal);
    output.commit();
    std::cout << file.getFullPathName() << ": the demo signal, dry" << std::endl;
}

void render (const Setting& setting, const juce::AudioBuffer<float>& signal, const juce::File& folder)
{
    QuillbrambleProcessor processor;
    factoryPresets::load (processor, *factoryPresets::find (setting.preset));

    Renderer renderer (processor, signal.getNumChannels(), DemoSignal::sampleRate, Renderer::defaultBlockSize);
    const auto half = signal.getNumSamples() / 2;

    renderer.beforeBlock = [&, changed = false] (juce::int64 position) mutable {
        if (! changed && position >= half)
        {
            set (processor, setting.atHalf);
            changed = true;
        }
    };

    const auto file = folder.getChildFile (setting.preset + juce::String (".wav"));
    const auto tailFrames = static_cast<juce::int64> (tailSeconds * DemoSignal::sampleRate);
    AudioOutput output (file, wav24, static_cast<int> (DemoSignal::sampleRate), signal.getNumChannels(),
                        signal.getNumSamples() + tailFrames);
    renderer.render (Renderer::fromBuffer (signal), signal.getNumSamples(), tailFrames,
                     [&] (const juce::AudioBuffer<float>& block) { output.write (block); });
    output.commit();
    std::cout << file.getFullPathName() << ": " << setting.description << std::endl;

    const auto png = folder.getChildFile (setting.preset + juce::String (".png"));
    EditorSnapshot::write (processor, snapshotSize, png);
    std::cout << png.getFullPathName() << ": the editor at the end of " << setting.preset << std::endl;
}
} // namespace

void Demo::run (const juce::File& folder)
{
    // A folder that already exists counts as success, so a second run writes into it again.
    if (const auto created = folder.createDirectory(); created.failed())
        juce::ConsoleApplication::fail ("cannot create the folder " + folder.getFullPathName() + ": "
                                        + created.getErrorMessage());

    const auto signal = DemoSignal::create();
    writeSignal (signal, folder.getChildFile ("signal.wav"));

    for (const auto& setting : settings)
        render (setting, signal, folder);
}
