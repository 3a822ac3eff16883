#include "tests/host/HostedState.h"

juce::MemoryBlock HostedState::pluginBlock (PluginHost::Format format, const juce::MemoryBlock& hostState)
{
    if (format == PluginHost::Format::lv2)
    {
        const auto turtle = hostState.toString();
        const auto range = stateStringIn (turtle);
        return range.end > range.start ? decoded (turtle.substring (range.start, range.end)) : juce::MemoryBlock();
    }

    const auto xml = vst3State (hostState);
    const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;

    if (component == nullptr)
        return {};

    const auto bytes = decoded (component->getAllSubText());
    return { bytes.getData(), blockSize (bytes) };
}

juce::MemoryBlock HostedState::componentState (const juce::MemoryBlock& hostState)
{
    const auto xml = vst3State (hostState);
    const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    return component != nullptr ? decoded (component->getAllSubText()) : juce::MemoryBlock();
}

juce::MemoryBlock HostedState::withPluginBlock (PluginHost::Format format, const juce::MemoryBlock& hostState,
                                                const juce::MemoryBlock& pluginBlock)
{
    if (format == PluginHost::Format::lv2)
        return withWrapperText (format, hostState, pluginBlock.toBase64Encoding());

    const auto xml = vst3State (hostState);
    const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;

    if (component == nullptr)
        return {};

    const auto bytes = decoded (component->getAllSubText());
    const auto oldSize = blockSize (bytes);

    auto replaced = pluginBlock;
    // The wrapper's bytes stay behind the new block: of 300 old bytes with a block of 209, the
    // last 91 are kept.
    replaced.append (static_cast<const char*> (bytes.getData()) + oldSize, bytes.getSize() - oldSize);
    return withWrapperText (format, hostState, replaced.toBase64Encoding());
}

juce::MemoryBlock HostedState::withWrapperText (PluginHost::Format format, const juce::MemoryBlock& hostState,
                                                const juce::String& text)
{
    if (format == PluginHost::Format::lv2)
    {
        const auto turtle = hostState.toString();
        const auto range = stateStringIn (turtle);

        if (range.end <= range.start)
            return {};

        const auto replaced = turtle.replaceSection (range.start, range.end - range.start, text);
        return { replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() };
    }

    const auto xml = vst3State (hostState);
    auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;

    if (component == nullptr)
        return {};

    // Text added beside the old would be read back joined to it.
    component->deleteAllTextElements();
    component->addTextElement (text);

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

juce::MemoryBlock HostedState::decoded (const juce::String& base64)
{
    juce::MemoryBlock bytes;
    // JUCE's own base64 form, a byte count and a dot before the characters; other text gives an
    // empty block.
    return bytes.fromBase64Encoding (base64) ? bytes : juce::MemoryBlock();
}

// The block's own header gives its length: 9 bytes more than its text.
size_t HostedState::blockSize (const juce::MemoryBlock& startingWithABlock)
{
    if (startingWithABlock.getSize() < 9)
        return 0;

    // A text length of 200 gives 209. The size_t keeps a huge length from wrapping in 32 bits, and
    // the minimum stops at the bytes present.
    const auto size = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (startingWithABlock.getData(), 4)) + size_t { 9 };
    return std::min (size, startingWithABlock.getSize());
}

HostedState::Range HostedState::stateStringIn (const juce::String& turtle)
{
    const juce::String key ("StateString> \"");
    const auto start = turtle.indexOf (key);

    if (start < 0)
        return { 0, 0 };

    const auto textStart = start + key.length();
    // Without a closing quote the end is -1, which callers treat like an empty range.
    return { textStart, turtle.indexOfChar (textStart, '"') };
}

std::unique_ptr<juce::XmlElement> HostedState::vst3State (const juce::MemoryBlock& hostState)
{
    return juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
}
