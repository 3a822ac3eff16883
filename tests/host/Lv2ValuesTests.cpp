#include "plugin/FactoryPresets.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "tests/host/Lv2Bundle.h"
#include "tests/host/Lv2Instance.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

// What an LV2 host learns of the parameters' values, as jalv and Ardour learn it: from
// the patch:Set messages the plug-in sends, in answer to the host's patch:Get and after
// the host restores a state or a preset.
namespace
{
using Values = std::map<std::string, float>;

std::string propertyOf (const char* id)
{
    return std::string (QUILLBRAMBLE_LV2_URI ":") + id;
}

// Every parameter at its default, but for the values given, by id.
Values defaultsWith (const std::map<std::string, float>& changed)
{
    QuillbrambleProcessor processor;
    Values values;

    for (auto* parameter : processor.getParameters())
    {
        const auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        const auto id = ranged.getParameterID().toStdString();
        const auto found = changed.find (id);
        values[propertyOf (id.c_str())] =
            found != changed.end() ? found->second : ranged.convertFrom0to1 (ranged.getDefaultValue());
    }

    return values;
}

void expectValues (const Values& announced, const Values& expected)
{
    ASSERT_EQ (announced.size(), expected.size());

    for (const auto& [property, value] : expected)
    {
        const auto found = announced.find (property);
        ASSERT_NE (found, announced.end()) << property;
        EXPECT_FLOAT_EQ (found->second, value) << property;
    }
}

class Lv2Values : public Lv2Bundle
{
protected:
    void SetUp() override
    {
        Lv2Bundle::SetUp();
        instance = std::make_unique<Lv2Instance> (world, QUILLBRAMBLE_LV2_URI);
        ASSERT_TRUE (instance->isRunning());
        instance->run();
    }

    void TearDown() override
    {
        instance.reset();
        Lv2Bundle::TearDown();
    }

    std::unique_ptr<Lv2Instance> instance;
};
} // namespace

// A host that set some values on start, as jalv does for its -c options, and then asks
// for them all, is told the values the plug-in runs with.
TEST_F (Lv2Values, AnswersARequestWithEveryValueItRunsWith)
{
    instance->sendSet (propertyOf (parameters::id::bufferSize), 0.5f);
    instance->sendSet (propertyOf (parameters::id::headCount), 3.0f);
    instance->run();

    instance->sendGet();
    expectValues (instance->run(), defaultsWith ({ { parameters::id::bufferSize, 0.5f }, { parameters::id::headCount, 3.0f } }));

    // Asked again, it answers again.
    instance->sendGet();
    EXPECT_EQ (instance->run().size(), 7u);
}

// After a restore, every value is announced, those the restore left as they were too:
// a host that had lost track of one shows it right again.
TEST_F (Lv2Values, AnnouncesEveryValueAfterARestoredStateAndAfterThePreset)
{
    const std::map<std::string, float> session { { parameters::id::feedback, 0.6f }, { parameters::id::readSpeed, -0.5f } };
    for (const auto& [id, value] : session)
        instance->sendSet (propertyOf (id.c_str()), value);
    instance->run();
    const auto saved = instance->save();
    ASSERT_NE (saved, nullptr);

    instance->sendSet (propertyOf (parameters::id::feedback), 0.1f);
    instance->run();

    instance->restore (*saved);
    expectValues (instance->run(), defaultsWith (session));

    const auto preset = instance->preset (QUILLBRAMBLE_LV2_URI ":preset1");
    ASSERT_NE (preset, nullptr);
    instance->restore (*preset);
    expectValues (instance->run(), defaultsWith ({}));
}

// Every factory preset is listed by its label beside the Default one, and loading it
// over other values announces the table's value for every parameter.
TEST_F (Lv2Values, EachFactoryPresetIsListedByItsLabelAndSetsEveryValue)
{
    // Plain values in the host's order, none of them any preset's.
    constexpr std::array<float, parameters::count> earlier { 0.35f, 2.5f, 0.07f, 0.61f, 0.3f, -3.0f, 2.0f };
    const auto presets = presetsByLabel();
    EXPECT_EQ (presets.size(), factoryPresets::table.size() + 1);

    for (const auto& preset : factoryPresets::table)
    {
        SCOPED_TRACE (preset.name);
        const auto found = presets.find (preset.name);
        ASSERT_NE (found, presets.end());

        Values expected;
        for (size_t i = 0; i < parameters::count; ++i)
        {
            instance->sendSet (propertyOf (parameters::table[i].id), earlier[i]);
            expected[propertyOf (parameters::table[i].id)] = preset.values[i];
        }
        instance->run();

        const auto state = instance->preset (found->second);
        ASSERT_NE (state, nullptr);
        instance->restore (*state);
        expectValues (instance->run(), expected);
    }
}
