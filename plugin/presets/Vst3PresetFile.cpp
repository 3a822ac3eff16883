#include "plugin/presets/Vst3PresetFile.h"

#include <utility>

namespace
{
struct Chunk
{
    const char* id;
    const void* data;
    size_t size;
};
} // namespace

juce::MemoryBlock Vst3PresetFile::write (const juce::String& classId, const juce::MemoryBlock& componentState,
                                         const juce::String& metaInfo)
{
    jassert (classId.length() == 32);

    const Chunk chunks[] { { "Comp", componentState.getData(), componentState.getSize() },
                           { "Info", metaInfo.toRawUTF8(), metaInfo.getNumBytesAsUTF8() } };

    auto listOffset = static_cast<juce::int64> (headerSize);
    for (const auto& chunk : chunks)
        listOffset += static_cast<juce::int64> (chunk.size);

    juce::MemoryOutputStream file;
    file.write ("VST3", 4);
    file.writeInt (formatVersion);
    file.write (classId.toRawUTF8(), 32);
    file.writeInt64 (listOffset);

    for (const auto& chunk : chunks)
        file.write (chunk.data, chunk.size);

    file.write ("List", 4);
    file.writeInt (static_cast<int> (std::size (chunks)));

    auto offset = static_cast<juce::int64> (headerSize);
    for (const auto& chunk : chunks)
    {
        file.write (chunk.id, 4);
        file.writeInt64 (offset);
        file.writeInt64 (static_cast<juce::int64> (chunk.size));
        offset += static_cast<juce::int64> (chunk.size);
    }

    return file.getMemoryBlock();
}

juce::String Vst3PresetFile::metaInfo (const juce::String& presetName, const juce::String& pluginName,
                                       const juce::String& category)
{
    const std::pair<const char*, juce::String> attributes[] {
        { "MediaType", "VstPreset" },
        { "PlugInName", pluginName },
        { "PlugInCategory", category },
        { "Name", presetName },
    };

    juce::XmlElement info ("MetaInfo");

    for (const auto& [id, value] : attributes)
    {
        auto* attribute = info.createNewChildElement ("Attr");
        attribute->setAttribute ("id", id);
        attribute->setAttribute ("value", value);
        attribute->setAttribute ("type", "string");
        attribute->setAttribute ("flags", "writeProtected");
    }

    // One attribute to a line, as the SDK's own files have them.
    juce::XmlElement::TextFormat format;
    format.newLineChars = "\n";
    format.lineWrapLength = 1000;
    return info.toString (format);
}
