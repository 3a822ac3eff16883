#include "plugin/presets/Vst3ComponentState.h"

#include <juce_data_structures/juce_data_structures.h>

#if JUCE_VST3_CAN_REPLACE_VST2
#error "the wrapper then names and frames its state as a VST2 plug-in's, which this does not write"
#endif

namespace
{
const char* const privateDataIdentifier = "JUCEPrivateData";
}

// The wrapper's DECLARE_CLASS_IID for its component: two fixed words, then the maker's
// and the plug-in's four-character codes.
juce::String Vst3ComponentState::classId()
{
    return juce::String::formatted ("%08X%08X%08X%08X", 0xABCDEF01u, 0x9182FAEBu,
                                    static_cast<juce::uint32> (JucePlugin_ManufacturerCode),
                                    static_cast<juce::uint32> (JucePlugin_PluginCode));
}

juce::MemoryBlock Vst3ComponentState::of (const juce::MemoryBlock& processorState)
{
    juce::MemoryOutputStream trailer;
    trailer.writeInt64 (0);

    juce::ValueTree privateData (privateDataIdentifier);
    privateData.setProperty ("Bypass", juce::var (false), nullptr);
    privateData.writeToStream (trailer);

    trailer.writeInt64 (static_cast<juce::int64> (trailer.getDataSize() - sizeof (juce::int64)));
    trailer << privateDataIdentifier;

    auto state = processorState;
    state.append (trailer.getData(), trailer.getDataSize());
    return state;
}
