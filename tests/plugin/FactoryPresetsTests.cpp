#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
// Plain values in the host's order, none of them any preset's.
constexpr std::array<float, parameters::count> earlier { 0.35f, 2.5f, 0.07f, 0.61f, 0.3f, -3.0f, 2.0f };
} // namespace

// Loading a preset over other settings sets all seven parameters to the table's values,
// exactly, and the state the processor then saves is the preset's own, byte for byte,
// so that a preset saved again by a host is the preset again.
TEST (FactoryPresets, EachSetsEveryValueOverEarlierSettingsAndSavesItsOwnBytes)
{
    for (const auto& preset : factoryPresets::table)
    {
        SCOPED_TRACE (preset.key);
        EXPECT_EQ (factoryPresets::find (preset.key), &preset);

        QuillbrambleProcessor processor;
        for (size_t i = 0; i < parameters::count; ++i)
        {
            ASSERT_NE (earlier[i], preset.values[i]) << parameters::table[i].id;
            harness::setPlain (processor, parameters::table[i].id, earlier[i]);
        }

        factoryPresets::load (processor, preset);

        for (size_t i = 0; i < parameters::count; ++i)
            EXPECT_FLOAT_EQ (harness::plain (processor, parameters::table[i].id), preset.values[i]) << parameters::table[i].id;

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        EXPECT_EQ (saved, factoryPresets::stateOf (preset));
    }

    EXPECT_EQ (factoryPresets::find ("Glide"), nullptr);
}
