#pragma once

#include "tests/host/PluginHost.h"

// Where each host keeps the plug-in's own state block inside the state it saves.
// VST3: JUCE's host saves a binary XML "VST3PluginState" whose "IComponent" text is
// the component's state in JUCE's base64, and the plug-in's wrapper puts its private
// data after the block. LV2: lilv saves Turtle, with the block as the base64 string
// of the wrapper's "StateString" property.
class HostedState
{
public:
    // Empty when the host's state carries no block.
    static juce::MemoryBlock pluginBlock (PluginHost::Format, const juce::MemoryBlock& hostState);

    // VST3: the component's whole state, the block and the wrapper's private data.
    static juce::MemoryBlock componentState (const juce::MemoryBlock& hostState);

    // The host's state with its block replaced by another.
    static juce::MemoryBlock withPluginBlock (PluginHost::Format, const juce::MemoryBlock& hostState,
                                              const juce::MemoryBlock& pluginBlock);

    // The host's state with the text its wrapper decodes replaced, as it stands: VST3's
    // "IComponent" text, the component's whole state in JUCE's base64 (the block and the
    // wrapper's private data), or LV2's "StateString".
    static juce::MemoryBlock withWrapperText (PluginHost::Format, const juce::MemoryBlock& hostState,
                                              const juce::String& text);

private:
    struct Range
    {
        int start, end;
    };

    static juce::MemoryBlock decoded (const juce::String& base64);
    static size_t blockSize (const juce::MemoryBlock& startingWithABlock);
    static Range stateStringIn (const juce::String& turtle);
    static std::unique_ptr<juce::XmlElement> vst3State (const juce::MemoryBlock& hostState);
};
