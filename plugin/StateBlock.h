#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The saved state as bytes: the magic number and the text's length, both 32-bit
// little-endian, the tree as one line of UTF-8 XML, then a zero byte.
class StateBlock
{
public:
    static constexpr juce::uint32 magicNumber = 0x21324356;
    static constexpr int headerSize = 8;

    static void write (const juce::ValueTree&, juce::MemoryBlock& destination);

    // The tree a block carries, or an invalid tree when the block is not acceptable.
    static juce::ValueTree read (const void* data, int sizeInBytes);

private:
    static juce::String textOf (const char* block, int sizeInBytes);
    static juce::ValueTree treeOf (const juce::XmlElement&);
    static void fill (juce::ValueTree&, const juce::XmlElement&);
};
