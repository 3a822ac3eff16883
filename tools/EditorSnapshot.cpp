#include "tools/EditorSnapshot.h"

#include "plugin/PluginProcessor.h"
#include "tools/DemoSignal.h"
#include "tools/FreeMemory.h"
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
    // An opaque editor's snapshot has no alpha channel; the pictures keep theirs, every
    // pixel opaque, so that a picture's file stays what it was.
    auto image = editor->createComponentSnapshot (editor->getLocalBounds()).convertedToFormat (juce::Image::ARGB);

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
    // The framework crashes drawing a picture whose memory it cannot have (in its edge
    // tables), so that memory is asked for first: drawing takes some two and a half
    // times the picture's own bytes (the tool peaks at 172 MB at 4096).
    const auto bytes = 3 * static_cast<juce::int64> (size) * size * 4;

    if (! FreeMemory::canAllocate (bytes))
        juce::ConsoleApplication::fail ("cannot draw a picture of " + juce::String (size) + " x " + juce::String (size)
                                        + ": drawing it takes " + juce::File::descriptionOfSizeInBytes (bytes)
                                        + ", and that memory cannot be had");

    juce::MemoryOutputStream content;

    if (! formatFor (picture)->writeImageToStream (paintEditor (processor, size), content))
        juce::ConsoleApplication::fail ("cannot encode the picture for " + picture.getFullPathName());

    OutputFile output (picture);
    output.write (content.getMemoryBlock());
    output.commit();
}
