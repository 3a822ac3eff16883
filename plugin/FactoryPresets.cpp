#include "plugin/FactoryPresets.h"

#include "plugin/PluginProcessor.h"

namespace factoryPresets
{
const Preset* find (juce::StringRef key)
{
    for (const auto& preset : table)
        if (key == juce::StringRef (preset.key))
            return &preset;

    return nullptr;
}

juce::String keys()
{
    juce::StringArray list;

    for (const auto& preset : table)
        list.add (preset.key);

    return list.joinIntoString (", ");
}

juce::MemoryBlock stateOf (const Preset& preset)
{
    QuillbrambleProcessor processor;

    for (size_t i = 0; i < parameters::count; ++i)
        parameters::setPlainValue (processor.valueTreeState, parameters::table[i].id, preset.values[i]);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

void load (juce::AudioProcessor& processor, const Preset& preset)
{
    const auto state = stateOf (preset);
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}
} // namespace factoryPresets
