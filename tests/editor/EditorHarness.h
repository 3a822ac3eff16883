#pragma once

#include "editor/BackgroundComponent.h"
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A processor with its editor open, closed the way a host closes it.
struct OpenEditor
{
    OpenEditor() { editor->setVisible (true); }
    ~OpenEditor() { processor.editorBeingDeleted (editor.get()); }

    // The panel is the editor's first child, under all the others.
    BackgroundComponent& panel() const  { return dynamic_cast<BackgroundComponent&> (*editor->getChildComponent (0)); }

    // The whole editor as it appears, the panel served from its cached image.
    juce::Image render() const  { return editor->createComponentSnapshot (editor->getLocalBounds()); }

    QuillbrambleProcessor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };
};
