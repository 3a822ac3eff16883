#include "tools/EditorSnapshot.h"

#include "plugin/PluginProcessor.h"
#include "tools/DemoSignal.h"
#include "tools/OutputFile.h"
#include "tools/Renderer.h"

namespace
{
// The format the name says, so that what a program finds in the file is what it expects.
std::unique_ptr<juce::ImageFileFormat> formatFor (const juce::File& picture)
{
    if (picture.hasFileExtension (".png"))
        return std::make_unique<juce::PNGImageFormat>();

    if (picture.hasFileExtension (".jpg;.jpeg"))
        return std::make_unique<juce::JPEGImageFormat>();

    juce::ConsoleApplication::fail (picture.getFullPathName() + " must end in .png, .jpg or .jpeg");
    return {};
}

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

void EditorSnapshot::requireKnownFormat (const juce::File& picture)
{
    formatFor (picture);
}

void EditorSnapshot::write (QuillbrambleProcessor& processor, int size, const juce::File& picture)
{
    juce::MemoryOutputStream content;

    if (! formatFor (picture)->writeImageToStream (paintEditor (processor, size), content))
        juce::ConsoleApplication::fail ("cannot encode the picture for " + picture.getFullPathName());

    OutputFile output (picture);
    output.write (content.getMemoryBlock());
    output.commit();
}
