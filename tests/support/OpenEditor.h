#pragma once

#include "editor/BackgroundComponent.h"
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A processor with its editor open at `size` (600, the editor's own, by default),
// closed the way a host closes it.
struct OpenEditor
{
    explicit OpenEditor (int size = 600)
    {
        editor->setVisible (true);
        editor->setSize (size, size);
    }

    ~OpenEditor() { processor.editorBeingDeleted (editor.get()); }

    // The panel is the editor's first child, under all the others.
    BackgroundComponent& panel() const { return dynamic_cast<BackgroundComponent&> (*editor->getChildComponent (0)); }

    // The whole editor as it appears, the panel served from its cached image.
    juce::Image render() const { return editor->createComponentSnapshot (editor->getLocalBounds()); }

    // The same into an image of the editor's size, without allocating one.
    void paint (juce::Image& image) const
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }

    QuillbrambleProcessor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };
};
