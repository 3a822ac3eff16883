#include "tools/EditorSnapshot.h"

#include "plugin/PluginProcessor.h"
#include "tools/DemoSignal.h"
#include "tools/OutputFile.h"
#include "tools/Renderer.h"

namespace
{
juce::Image paintEditor (QuillbrambleProcessor& processor, int size)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    if (editor == nullptr)
        juce::ConsoleApplication::fail ("the processor has no editor to draw");

    editor->setSize (size, size);
    auto image = editor->createComponentSnapshot (editor->getLocalBounds());

    // As a host does before it deletes the window.
    processor.editorBeingDeleted (editor.get());
    return image;
}
} // namespace

void EditorSnapshot::warmUp (QuillbrambleProcessor& processor)
{
    const auto signal = DemoSignal::create();
    Renderer renderer (processor, signal.getNumChannels(), DemoSignal::sampleRate, Renderer::defaultBlockSize);
    renderer.render (Renderer::fromBuffer (signal), signal.getNumSamples(), 0, [] (const juce::AudioBuffer<float>&) {});
}

void EditorSnapshot::write (QuillbrambleProcessor& processor, int size, const juce::File& png)
{
    juce::MemoryOutputStream content;

    if (! juce::PNGImageFormat().writeImageToStream (paintEditor (processor, size), content))
        juce::ConsoleApplication::fail ("cannot encode the picture for " + png.getFullPathName());

    OutputFile output (png);
    output.write (content.getMemoryBlock());
    output.commit();
}
