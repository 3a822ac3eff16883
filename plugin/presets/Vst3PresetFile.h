#pragma once

#include <juce_core/juce_core.h>

// A .vstpreset file as the VST3 SDK's PresetFile lays it out, little-endian: the
// header ("VST3", format version 1, the component's class id in 32 ASCII hex digits,
// the chunk list's offset in eight bytes), the chunks' data, then the chunk list
// ("List", the number of entries, and for each its four-character id, offset and
// size). The chunks are the component's state ("Comp"), which a host hands to the
// component's setState, and the preset's metadata ("Info"), the SDK's XML of
// attributes.
class Vst3PresetFile
{
public:
    static constexpr int formatVersion = 1;
    static constexpr int headerSize = 48;

    static juce::MemoryBlock write (const juce::String& classId, const juce::MemoryBlock& componentState,
                                    const juce::String& metaInfo);

    // The metadata a host reads without loading the plug-in: that the file is a VST3
    // preset, for which plug-in, of which category, and the preset's name.
    static juce::String metaInfo (const juce::String& presetName, const juce::String& pluginName,
                                  const juce::String& category);
};
