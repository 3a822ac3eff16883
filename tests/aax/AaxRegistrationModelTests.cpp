/*
 * Checks the registration model of the real processor: its identity, its channel configurations
 * and its parameters. Each test makes its own processor and describes it afresh, so no state
 * passes between tests. The lists are compared entry by entry, so their order counts as well as
 * their content.
 */
#include "plugin/PluginProcessor.h"
#include "tests/aax/AaxRegistrationModel.h"
#include "tests/aax/FourCharCode.h"

#include <gtest/gtest.h>

using aax::fourCharCode;
using Registration = aax::AaxRegistrationModel;
using Set = juce::AudioChannelSet;

// The name comes from the processor, the other values from the build settings, so a change in
// either shows here.
TEST (Registration, DeclaresTheIdentity)
{
    QuillbrambleProcessor processor;
    const auto r = Registration::describe (processor);

    EXPECT_EQ (r.name, "Quillbramble");
    EXPECT_EQ (r.manufacturer, "Ostra");
    EXPECT_EQ (r.effectIdentifier, "com.ostra.quillbramble");
    EXPECT_EQ (r.manufacturerCode, fourCharCode ("Ostr"));
    EXPECT_EQ (r.productCode, fourCharCode ("Quil"));
    EXPECT_EQ (r.category, 0x2000u);
    EXPECT_EQ (r.versionCode, 0x10002u);
}

TEST (Registration, DeclaresMonoAndStereoConfigurationsOnly)
{
    QuillbrambleProcessor processor;
    const auto r = Registration::describe (processor);

    // clang-format off
    struct Expected { Set channels; const char native[5]; const char offline[5]; };
    // Each code is four characters and a zero, the array size fourCharCode takes. The last two
    // letters are the input and output formats: a mono to stereo pair would be "jcab", and the
    // size check below rules out such extra pairs.
    const Expected expected[] {
        { Set::mono(),   "jcaa", "jyaa" },
        { Set::stereo(), "jcbb", "jybb" },
    };
    // clang-format on

    ASSERT_EQ (r.channelConfigurations.size(), std::size (expected));

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& c = r.channelConfigurations[i];
        SCOPED_TRACE (expected[i].native);
        EXPECT_EQ (c.input, expected[i].channels);
        EXPECT_EQ (c.output, expected[i].channels);
        EXPECT_EQ (c.nativeTypeCode, fourCharCode (expected[i].native));
        EXPECT_EQ (c.offlineTypeCode, fourCharCode (expected[i].offline));
    }

    // Proposing layouts does not change the processor's own.
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

TEST (Registration, ConfigurationsDoNotDependOnTheCurrentLayout)
{
    QuillbrambleProcessor processor;
    // Starts from mono on both sides, so a search tied to the current layout would show. The two
    // expected are still mono to mono and stereo to stereo.
    ASSERT_TRUE (processor.setBusesLayout ({ { Set::mono() }, { Set::mono() } }));
    EXPECT_EQ (Registration::describe (processor).channelConfigurations.size(), 2u);
}

TEST (Registration, DeclaresTheSevenParametersThenTheMasterBypass)
{
    QuillbrambleProcessor processor;
    const auto r = Registration::describe (processor);

    // clang-format off
    const std::pair<const char*, const char*> expected[] {
        { "dry_wet", "Dry-Wet" },         { "read_speed", "Read Speed" }, { "buffer_size", "Buffer Size" },
        { "feedback", "Feedback" },       { "read_offset", "Heads Offset" }, { "head_ratio", "Head Ratio" },
        { "nb_head", "Head Number" },     { "MasterBypassID", "Master Bypass" },
    };
    // clang-format on

    ASSERT_EQ (r.parameters.size(), std::size (expected));

    // The size was asserted first, so the index stays within both lists. The bypass comes last
    // because listParameters adds it after the processor's own parameters.
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_EQ (r.parameters[i].id, expected[i].first);
        EXPECT_EQ (r.parameters[i].name, expected[i].second);
    }
}
