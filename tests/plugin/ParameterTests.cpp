/*
 * Checks the seven host parameters from both sides: the normalised 0 to 1 value a host sets and
 * the plain value the processor reads. One table holds the expected range, skew, default and text
 * of each, in host order, and the first and last tests walk through it. The tests between them
 * send single values in as normalised, plain or text and read the plain value back, which shows
 * snapping and clamping on each way in. The last one checks that a value that is not a number
 * changes nothing.
 */
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <limits>

using harness::parameter;
using harness::plain;

namespace
{
// One expected parameter. The position of a row in the table is the index the host sees, so rows
// cannot be reordered without changing what is tested.
struct ParameterRow
{
    const char* id;
    const char* name;
    float minimum, maximum, step, skew;
    bool symmetricSkew;
    // The normalised default follows from the plain one through the skew. For feedback it is
    // 0.3^0.5 = 0.5477; for read_speed, 1 lies a quarter of the way from the middle to the top, so
    // it is (1 + 0.25^0.75) / 2 = 0.6768.
    float defaultValue, defaultNormalised;
    const char* defaultText;
};

// In the host's order.
// clang-format off
const ParameterRow parameterTable[] {
    { "dry_wet",     "Dry-Wet",      0.0f,    1.0f, 0.01f,     1.0f,  false, 1.0f, 1.0f,    "1.00" },
    { "read_speed",  "Read Speed",  -4.0f,    4.0f, 0.000001f, 0.75f, true,  1.0f, 0.6768f, "1.000000" },
    { "buffer_size", "Buffer Size",  0.0001f, 3.9f, 0.0001f,   0.3f,  false, 1.0f, 0.6648f, "1.0000" },
    { "feedback",    "Feedback",     0.0f,    1.0f, 0.00001f,  0.5f,  false, 0.3f, 0.5477f, "0.30000" },
    { "read_offset", "Heads Offset", -1.0f,   1.0f, 0.00001f,  1.0f,  false, 0.0f, 0.5f,    "0.00000" },
    { "head_ratio",  "Head Ratio",  -4.0f,    4.0f, 0.0001f,   0.75f, true,  1.0f, 0.6768f, "1.0000" },
    { "nb_head",     "Head Number",  1.0f,    4.0f, 1.0f,      1.0f,  false, 1.0f, 0.0f,    "1" },
};
// clang-format on

struct ParameterTest : testing::Test
{
    // GoogleTest builds a new fixture for each test, so every test starts from the defaults.
    QuillbrambleProcessor processor;
};
} // namespace

TEST_F (ParameterTest, SevenFloatParametersInHostOrder)
{
    const auto& all = processor.getParameters();
    ASSERT_EQ (all.size(), 7);

    for (int i = 0; i < all.size(); ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (row.id);

        // The cast gives null for any other parameter class, and the assertion then stops the test
        // before the range is read through it.
        const auto* p = dynamic_cast<juce::AudioParameterFloat*> (all[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getVersionHint(), 0);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getLabel(), "");

        EXPECT_EQ (p->range.start, row.minimum);
        EXPECT_EQ (p->range.end, row.maximum);
        EXPECT_EQ (p->range.interval, row.step);
        EXPECT_EQ (p->range.skew, row.skew);
        EXPECT_EQ (p->range.symmetricSkew, row.symmetricSkew);

        // The framework's float parameter keeps its overrides of these calls private; through the
        // base class, as a host sees it, they are public.
        const juce::AudioProcessorParameter& host = *p;
        // The table gives normalised defaults to four decimals, so the tolerance is half a unit of
        // the last one.
        EXPECT_NEAR (host.getDefaultValue(), row.defaultNormalised, 0.00005f);
        EXPECT_NEAR (plain (processor, row.id), row.defaultValue, 1.0e-6f);
        EXPECT_EQ (host.getText (host.getDefaultValue(), 0), row.defaultText);

        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());
        // This holds for nb_head as well: it snaps to four whole values, yet it is not reported as
        // discrete.
        EXPECT_FALSE (p->isDiscrete());
        EXPECT_FALSE (p->isBoolean());
    }
}

TEST_F (ParameterTest, NormalisedValuesMapThroughTheSkew)
{
    // clang-format off
    struct Case { const char* id; float normalised, plainValue, tolerance; };
    // Snapping comes after the skew. For nb_head, 0.5 gives 1 + 3 * 0.5 = 2.5, which is halfway
    // between two steps and goes up to 3. For feedback the skew of 0.5 squares the position, so
    // 0.5 gives 0.25.
    const Case cases[] {
        { "read_speed",  0.5f,  0.0f,        0.0f },
        { "head_ratio",  0.5f,  0.0f,        0.0f },
        { "read_speed",  0.25f, -1.587401f,  2.0e-6f },  // symmetric: -4 + 4 (1 - 0.5^(1/0.75))
        { "head_ratio",  0.75f, 1.5874f,     1.0e-6f },
        { "buffer_size", 0.5f,  0.3870f,     1.0e-6f },  // 0.0001 + 3.8999 * 0.5^(1/0.3)
        { "feedback",    0.5f,  0.25f,       1.0e-6f },
        { "nb_head",     0.5f,  3.0f,        0.0f },
        { "dry_wet",     1.5f,  1.0f,        0.0f },     // out of range: clamped
        { "read_offset", -0.5f, -1.0f,       0.0f },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.normalised));
        parameter (processor, c.id).setValueNotifyingHost (c.normalised);
        EXPECT_NEAR (plain (processor, c.id), c.plainValue, c.tolerance);
    }
}

TEST_F (ParameterTest, PlainValuesSnapToTheStepAndClampToTheRange)
{
    // clang-format off
    struct Case { const char* id; float set, expected; };
    // Steps are counted from the minimum and halves go up: nb_head at 2.5 is 1.5 steps above 1, so
    // it becomes 3. For head_ratio, -2.34567 is 16543.3 steps of 0.0001 above -4, so it becomes
    // -2.3457.
    const Case cases[] {
        { "nb_head",     2.4f,      2.0f },
        { "nb_head",     2.5f,      3.0f },
        { "nb_head",     0.0f,      1.0f },
        { "nb_head",     7.0f,      4.0f },
        { "dry_wet",     0.123f,    0.12f },
        { "dry_wet",     1.7f,      1.0f },
        { "buffer_size", 0.0f,      0.0001f },
        { "buffer_size", 0.12345f,  0.1235f },
        { "feedback",    0.123456f, 0.12346f },
        { "read_offset", -1.5f,     -1.0f },
        { "head_ratio",  -2.34567f, -2.3457f },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " set to " + juce::String (c.set));
        harness::setPlain (processor, c.id, c.set);
        // The tolerance is below half of the finest step in these cases, 0.00001, so a result one
        // step off still fails.
        EXPECT_NEAR (plain (processor, c.id), c.expected, 2.0e-6f);
    }
}

TEST_F (ParameterTest, TextsShowTheStepsDecimalsAndAreCutToLength)
{
    // clang-format off
    struct Case { const char* id; float value; int maximumLength; const char* text; };
    // A maximum length of 0 means no limit, while 3 cuts "1.000000" down to "1.0". The decimals
    // follow the step: 0.01 shows two, 1 shows none.
    const Case cases[] {
        { "dry_wet",     0.5f,  0, "0.50" },
        { "nb_head",     3.0f,  0, "3" },
        { "read_speed",  1.0f,  3, "1.0" },
        { "read_speed",  -0.5f, 0, "-0.500000" },
        { "head_ratio",  -2.5f, 0, "-2.5000" },
        { "buffer_size", 0.25f, 0, "0.2500" },
        { "feedback",    1.0f,  0, "1.00000" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto& p = parameter (processor, c.id);
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.value), c.maximumLength), c.text);
    }
}

TEST_F (ParameterTest, TextIsParsedThenSnappedAndClamped)
{
    // clang-format off
    struct Case { const char* id; const char* text; float expected; };
    // Text with no number in it reads as 0, so "abc" ends at the minimum of nb_head, 1. "10" is
    // above the range of buffer_size and ends at 3.9.
    const Case cases[] {
        { "nb_head",     "2.6",   3.0f },
        { "nb_head",     "abc",   1.0f },
        { "dry_wet",     "0.456", 0.46f },
        { "buffer_size", "10",    3.9f },
        { "read_speed",  "-1.25", -1.25f },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " from " + c.text);
        auto& p = parameter (processor, c.id);
        // The text becomes a normalised value first and is then set as a host would set it, so
        // parsing and setting are checked together.
        p.setValueNotifyingHost (p.getValueForText (c.text));
        EXPECT_NEAR (plain (processor, c.id), c.expected, 2.0e-6f);
    }
}

// A careless host's value that is not a number, set directly as the wrappers set it or
// through the notifying call, handed to a listener such as a control's attachment, or
// given as a plain value as LV2 ports carry them, stands for the value the parameter
// has. An infinite normalised value is clamped to its end, by the framework.
TEST_F (ParameterTest, AValueThatIsNotANumberLeavesTheParameterAsItWas)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    for (const auto& row : parameterTable)
    {
        SCOPED_TRACE (row.id);
        auto& p = parameter (processor, row.id);
        p.setValueNotifyingHost (0.75f);
        const auto kept = plain (processor, row.id);
        const auto normalised = p.getValue();
        // Were the kept value the default, a parameter that fell back to its default on a bad
        // value would pass as well.
        ASSERT_NE (kept, row.defaultValue);

        static_cast<juce::AudioProcessorParameter&> (p).setValue (nan);
        p.setValueNotifyingHost (nan);
        EXPECT_EQ (plain (processor, row.id), kept);
        EXPECT_EQ (p.getValue(), normalised);
        // The conversions are checked apart from the setters because a listener or an attachment
        // may call them itself. For an input that is not a number they answer with the current
        // value.
        EXPECT_EQ (p.convertFrom0to1 (nan), kept);
        EXPECT_EQ (p.convertTo0to1 (nan), normalised);

        p.setValueNotifyingHost (-infinity);
        // The expected ends come from the parameter's own conversion of 0 and 1, so skew and
        // snapping are the same on both sides of the comparison.
        EXPECT_EQ (plain (processor, row.id), p.convertFrom0to1 (0.0f));
        p.setValueNotifyingHost (infinity);
        EXPECT_EQ (plain (processor, row.id), p.convertFrom0to1 (1.0f));
    }
}
