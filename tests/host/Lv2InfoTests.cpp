#include "plugin/FactoryPresets.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>

// lilv's own lister, pointed at the build's LV2 folder, finds and describes the bundle,
// and lists its presets by their labels.
TEST (Lv2Info, ListsTheBuiltBundle)
{
    const auto folder = juce::File (QUILLBRAMBLE_LV2_BUNDLE).getParentDirectory();
    ASSERT_EQ (setenv ("LV2_PATH", folder.getFullPathName().toRawUTF8(), 1), 0);

    juce::ChildProcess lv2info;
    ASSERT_TRUE (lv2info.start (juce::StringArray { QUILLBRAMBLE_LV2INFO, QUILLBRAMBLE_LV2_URI }));
    const auto output = lv2info.readAllProcessOutput();
    EXPECT_EQ (lv2info.getExitCode(), 0u) << output;

    juce::StringArray expected {
        QUILLBRAMBLE_LV2_URI,
        "Name:              Quillbramble",
        "Author:            Ostra",
        "Symbol:      audio_in_1",
        "Symbol:      audio_in_2",
        "Symbol:      audio_out_1",
        "Symbol:      audio_out_2",
        "Symbol:      enabled",
        "Presets:",
        "\t         Default\n",
    };

    for (const auto& preset : factoryPresets::table)
        expected.add ("\t         " + juce::String (preset.name) + "\n");

    for (const auto& line : expected)
        EXPECT_TRUE (output.contains (line)) << "missing \"" << line << "\" in\n"
                                             << output;
}
