#include "plugin/StateBlock.h"

#include "plugin/XmlParserGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>

// The framework's binary XML is this layout exactly, written on one line.
void StateBlock::write (const juce::ValueTree& tree, juce::MemoryBlock& destination)
{
    if (const auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

// Not the framework's getXmlFromBinary: the text has to be checked before its parser
// sees it.
juce::ValueTree StateBlock::read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerSize)
        return {};

    const auto text = textOf (static_cast<const char*> (data), sizeInBytes);

    if (text.isEmpty() || ! XmlParserGuard::isSafeToParse (text))
        return {};

    if (const auto xml = juce::parseXML (text))
        return treeOf (*xml);

    return {};
}

// Empty when the header is wrong or the text is not UTF-8. The framework's parser
// would read past the end of a cut-off sequence; an overlong one passes its check, but
// its writer counts a name's bytes from its characters and would cut the name short.
juce::String StateBlock::textOf (const char* block, int sizeInBytes)
{
    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (block + 4));

    if (juce::ByteOrder::littleEndianInt (block) != magicNumber || length <= 0)
        return {};

    const auto* text = block + headerSize;
    const auto* end = text + std::min (length, sizeInBytes - headerSize);
    const auto textLength = static_cast<int> (std::find (text, end, '\0') - text);

    if (! juce::CharPointer_UTF8::isValidString (text, textLength))
        return {};

    const auto result = juce::String::fromUTF8 (text, textLength);
    return result.getNumBytesAsUTF8() == static_cast<size_t> (textLength) ? result : juce::String();
}

// Not ValueTree::fromXml, which decodes attributes named "base64:…" into binary
// properties, trusting the size written in them: every attribute stays text here.
juce::ValueTree StateBlock::treeOf (const juce::XmlElement& xml)
{
    juce::ValueTree tree (xml.getTagName());
    fill (tree, xml);
    return tree;
}

// Each child gets its parent before its own children: the framework tells every tree
// of a subtree when the subtree gets a parent, so that a tree built from its leaves up
// would tell each element once for every level above it. The guard has bounded the
// depth of this recursion, and the attributes of an element, each of which the
// framework finds by walking the ones before it.
void StateBlock::fill (juce::ValueTree& tree, const juce::XmlElement& xml)
{
    for (int i = 0, count = xml.getNumAttributes(); i < count; ++i)
        tree.setProperty (xml.getAttributeName (i), xml.getAttributeValue (i), nullptr);

    for (const auto* child : xml.getChildIterator())
    {
        if (child->isTextElement())
            continue;

        juce::ValueTree childTree (child->getTagName());
        tree.appendChild (childTree, nullptr);
        fill (childTree, *child);
    }
}
