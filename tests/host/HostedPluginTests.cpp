#include "plugin/FactoryPresets.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "tests/host/HostedState.h"
#include "tests/host/PluginHost.h"
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <vector>

using Format = PluginHost::Format;

void PrintTo (Format format, std::ostream* os)
{
    *os << PluginHost::nameOf (format);
}

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// In the host order of the plug-in: id and display name.
// clang-format off
const std::pair<const char*, const char*> parameterTable[] {
    { "dry_wet", "Dry-Wet" },         { "read_speed", "Read Speed" }, { "buffer_size", "Buffer Size" },
    { "feedback", "Feedback" },       { "read_offset", "Heads Offset" }, { "head_ratio", "Head Ratio" },
    { "nb_head", "Head Number" },
};
// clang-format on

// Plain values, as text, in the parameters' host order.
using Setting = std::array<const char*, 7>;
const Setting firstSetting { "0.8", "0.75", "0.05", "0.4", "-0.2", "-1.5", "3" };
const Setting secondSetting { "0.6", "-0.5", "0.12", "0.7", "-0.1", "1.25", "4" };

// The wrappers add a bypass: VST3 after the plug-in's parameters, LV2 before them.
// LV2 declares its parameters without an order, and JUCE's LV2 host sorts them by
// their URIs, which end in the ids.
juce::StringArray expectedNames (Format format)
{
    auto table = std::vector (std::begin (parameterTable), std::end (parameterTable));

    if (format == Format::lv2)
        std::sort (table.begin(), table.end(), [] (auto& a, auto& b) { return std::strcmp (a.first, b.first) < 0; });

    juce::StringArray names;
    for (const auto& entry : table)
        names.add (entry.second);

    if (format == Format::vst3)
        names.add ("Bypass");
    else
        names.insert (0, "Bypass");

    return names;
}

juce::AudioProcessorParameter* findByName (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* p : processor.getParameters())
        if (p->getName (100) == name)
            return p;

    return nullptr;
}

// Each value is entered as text, as in a host's entry field.
void applySetting (juce::AudioProcessor& processor, const Setting& setting)
{
    for (size_t i = 0; i < setting.size(); ++i)
    {
        auto* p = findByName (processor, parameterTable[i].second);
        p->setValueNotifyingHost (p->getValueForText (setting[i]));
    }
}

std::vector<float> normalisedValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

// The samples in which two blocks of the same size differ.
int differingSamples (const juce::AudioBuffer<float>& ours, const juce::AudioBuffer<float>& theirs)
{
    auto differences = 0;
    for (int c = 0; c < ours.getNumChannels(); ++c)
        for (int i = 0; i < ours.getNumSamples(); ++i)
            differences += std::not_equal_to<float>() (ours.getSample (c, i), theirs.getSample (c, i));
    return differences;
}

// The "Comp" chunk of a .vstpreset file, found through the chunk list whose offset the
// header ends with, as the SDK's PresetFile finds it.
juce::MemoryBlock componentChunkOf (const juce::MemoryBlock& file)
{
    const auto* bytes = static_cast<const char*> (file.getData());
    const auto size = static_cast<juce::int64> (file.getSize());
    const auto list = size >= 48 ? static_cast<juce::int64> (juce::ByteOrder::littleEndianInt64 (bytes + 40)) : size;

    if (list + 8 > size || std::memcmp (bytes + list, "List", 4) != 0)
        return {};

    for (juce::int64 entry = list + 8, i = 0; i < juce::ByteOrder::littleEndianInt (bytes + list + 4) && entry + 20 <= size;
         ++i, entry += 20)
    {
        const auto offset = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt64 (bytes + entry + 4));
        const auto chunkSize = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt64 (bytes + entry + 12));

        if (std::memcmp (bytes + entry, "Comp", 4) == 0 && offset >= 0 && chunkSize >= 0 && offset + chunkSize <= size)
            return { bytes + offset, static_cast<size_t> (chunkSize) };
    }

    return {};
}

// A plain value as the host shows it, normalised: through the processor's range for the
// parameter in the VST3, whose wrapper hands it over; evenly between the bounds in the
// LV2, which declares only those.
float hostedValueOf (Format format, const QuillbrambleProcessor& processor, const parameters::Definition& definition,
                     float plain)
{
    if (format == Format::lv2)
        return (plain - definition.minimum) / (definition.maximum - definition.minimum);

    return processor.valueTreeState.getParameter (definition.id)->convertTo0to1 (plain);
}

// JUCE's LV2 host lists the bundle's presets as its programs.
int programNamed (juce::AudioProcessor& processor, const juce::String& name)
{
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        if (processor.getProgramName (i) == name)
            return i;

    return -1;
}

juce::String documentOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (block.getSize()) - 9);
}

// The processor's block as only a restore makes it: the root's letter case, an
// attribute and a child that the plug-in does not know, all written back.
juce::MemoryBlock withUnknownContent (juce::AudioProcessor& processor)
{
    juce::MemoryBlock own;
    processor.getStateInformation (own);
    const auto text = documentOf (own)
                          .replace ("<Parameters>", "<parameters origin=\"host test\"><Unknown a=\"b\"/>")
                          .replace ("</Parameters>", "</parameters>");

    juce::MemoryOutputStream edited;
    edited.write (own.getData(), 4);
    edited.writeInt (static_cast<int> (text.getNumBytesAsUTF8()));
    edited << text;
    edited.writeByte (0);
    processor.setStateInformation (edited.getData(), static_cast<int> (edited.getDataSize()));

    juce::MemoryBlock restored;
    processor.getStateInformation (restored);
    return restored;
}

struct HostedPluginTest : testing::TestWithParam<Format>
{
    void SetUp() override
    {
        juce::String error;
        hosted = host.load (GetParam(), error);
        ASSERT_NE (hosted, nullptr) << error;
        hosted->enableAllBuses();
        hosted->prepareToPlay (rate, blockSize);
        direct.prepareToPlay (rate, blockSize);
    }

    void TearDown() override
    {
        if (hosted != nullptr)
            hosted->releaseResources();
    }

    void processHosted (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        hosted->processBlock (buffer, midi);
    }

    // One block of noise through both: the samples in which they differ.
    int processBoth()
    {
        juce::AudioBuffer<float> ours (2, blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                ours.setSample (c, i, random.nextFloat() - 0.5f);

        auto theirs = ours;
        juce::MidiBuffer midi;
        direct.processBlock (ours, midi);
        processHosted (theirs);
        return differingSamples (ours, theirs);
    }

    juce::MemoryBlock hostedPluginBlock()
    {
        juce::MemoryBlock hostState;
        hosted->getStateInformation (hostState);
        return HostedState::pluginBlock (GetParam(), hostState);
    }

    // The VST3 component's whole state, the wrapper's private data after the block.
    juce::MemoryBlock hostedComponentState()
    {
        juce::MemoryBlock hostState;
        hosted->getStateInformation (hostState);
        return HostedState::componentState (hostState);
    }

    juce::Random random { 11 };

    PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> hosted;
    QuillbrambleProcessor direct;
};
} // namespace

TEST_P (HostedPluginTest, ShowsTheSevenParametersInOrderAndTheWrappersBypass)
{
    juce::StringArray names;
    for (auto* p : hosted->getParameters())
        names.add (p->getName (100));

    EXPECT_EQ (names.joinIntoString (", "), expectedNames (GetParam()).joinIntoString (", "));
}

// The latency a host compensates for, as JUCE's hosts read it: the VST3's
// getLatencySamples, which the wrapper announces to the host on the message thread, and
// the LV2's latency port after a run. None, before and while playing.
TEST_P (HostedPluginTest, ReportsNoLatency)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (hosted->getLatencySamples(), 0) << "prepared";

    for (int block = 0; block < 20; ++block)
        processBoth();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (hosted->getLatencySamples(), 0) << "playing";
}

TEST_P (HostedPluginTest, ProcessesLikeTheProcessorCalledDirectly)
{
    ASSERT_EQ (hosted->getTotalNumInputChannels(), 2);
    ASSERT_EQ (hosted->getTotalNumOutputChannels(), 2);

    juce::Random random { 5 };
    juce::MidiBuffer midi;
    auto differences = 0;
    auto loudestLate = 0.0f;

    for (int b = 0; b < 400; ++b)
    {
        if (b == 0 || b == 250)
        {
            const auto& setting = b == 0 ? firstSetting : secondSetting;
            applySetting (*hosted, setting);
            applySetting (direct, setting);
        }

        juce::AudioBuffer<float> ours (2, blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                ours.setSample (c, i, random.nextFloat() - 0.5f);

        auto theirs = ours;
        direct.processBlock (ours, midi);
        processHosted (theirs);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                differences += ours.getSample (c, i) != theirs.getSample (c, i);
                if (b >= 350)
                    loudestLate = std::max (loudestLate, std::abs (ours.getSample (c, i)));
            }
    }

    EXPECT_EQ (differences, 0);

    // By then the heads are heard: the dry input alone stays within sqrt (0.4) / 2.
    EXPECT_GT (loudestLate, 0.35f);
}

TEST_P (HostedPluginTest, GivesBackTheStateItWasGiven)
{
    juce::AudioBuffer<float> silence (2, blockSize);

    applySetting (*hosted, firstSetting);
    processHosted (silence);
    const auto saved = normalisedValues (*hosted);
    juce::MemoryBlock state;
    hosted->getStateInformation (state);

    applySetting (*hosted, secondSetting);
    processHosted (silence);
    ASSERT_NE (normalisedValues (*hosted), saved);

    hosted->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    silence.clear();
    processHosted (silence);

    const auto restored = normalisedValues (*hosted);
    ASSERT_EQ (restored.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_NEAR (restored[i], saved[i], 1.0e-6f) << hosted->getParameters()[static_cast<int> (i)]->getName (100);

    juce::MemoryBlock again;
    hosted->getStateInformation (again);
    EXPECT_EQ (again, state);
}

TEST_P (HostedPluginTest, CarriesTheProcessorsOwnBlock)
{
    juce::AudioBuffer<float> silence (2, blockSize);
    applySetting (*hosted, firstSetting);
    applySetting (direct, firstSetting);
    processHosted (silence);

    juce::MemoryBlock hostState, own;
    hosted->getStateInformation (hostState);
    direct.getStateInformation (own);
    EXPECT_EQ (HostedState::pluginBlock (GetParam(), hostState), own);
}

TEST_P (HostedPluginTest, RestoresABlockIntoANewInstanceAndSavesItByteForByte)
{
    juce::AudioBuffer<float> silence (2, blockSize);
    applySetting (*hosted, firstSetting);
    processHosted (silence);
    juce::MemoryBlock hostState;
    hosted->getStateInformation (hostState);

    applySetting (direct, firstSetting);
    const auto block = withUnknownContent (direct);
    ASSERT_TRUE (documentOf (block).contains ("<parameters origin=\"host test\"><Unknown a=\"b\"/><PARAM"));
    const auto given = HostedState::withPluginBlock (GetParam(), hostState, block);

    juce::String error;
    const auto other = host.load (GetParam(), error);
    ASSERT_NE (other, nullptr) << error;
    other->enableAllBuses();
    other->prepareToPlay (rate, blockSize);
    other->setStateInformation (given.getData(), static_cast<int> (given.getSize()));
    juce::MidiBuffer midi;
    silence.clear();
    other->processBlock (silence, midi);

    juce::MemoryBlock saved;
    other->getStateInformation (saved);
    other->releaseResources();

    EXPECT_EQ (HostedState::pluginBlock (GetParam(), saved), block);
    EXPECT_EQ (saved, given);
}

// A host that sends a value that is not a number, for any parameter, through the
// wrapper's own path into the processor: the plug-in plays on as it was and saves
// the values it had.
TEST_P (HostedPluginTest, IgnoresAValueThatIsNotANumber)
{
    applySetting (*hosted, firstSetting);
    applySetting (direct, firstSetting);
    ASSERT_EQ (processBoth(), 0);
    juce::MemoryBlock own;
    direct.getStateInformation (own);

    for (const auto& [id, name] : parameterTable)
    {
        SCOPED_TRACE (name);
        findByName (*hosted, name)->setValue (std::numeric_limits<float>::quiet_NaN());
        ASSERT_EQ (processBoth(), 0);
    }

    EXPECT_EQ (hostedPluginBlock(), own);
}

// The wrapper's private data behind the block, as JUCE's VST3 wrapper writes it: a
// zero, the data, its size and a closing identifier.
juce::MemoryBlock withPrivateDataOfSize (const juce::MemoryBlock& block, juce::uint64 claimedSize)
{
    juce::MemoryOutputStream out;
    out.write (block.getData(), block.getSize());
    out.writeInt64 (0);
    out.writeInt64 (static_cast<juce::int64> (claimedSize));
    out.write ("JUCEPrivateData", 15);
    return out.getMemoryBlock();
}

// Corrupt states of the kind a damaged project file holds, which the framework's own
// wrappers would crash on before the plug-in saw them: each is refused, and the
// instance plays and saves as it did.
TEST_P (HostedPluginTest, RefusesAStateItsWrapperCannotRead)
{
    applySetting (*hosted, firstSetting);
    applySetting (direct, firstSetting);
    ASSERT_EQ (processBoth(), 0);
    const auto own = hostedPluginBlock();
    juce::MemoryBlock hostState;
    hosted->getStateInformation (hostState);

    juce::StringArray corrupt;
    if (GetParam() == Format::vst3)
        for (const auto claimed : { juce::uint64 { 0x7fffffffffffffff }, ~juce::uint64 {}, juce::uint64 { 1000 } })
            corrupt.add (withPrivateDataOfSize (own, claimed).toBase64Encoding());
    else
        corrupt.addArray ({ "-1.AAAA", "-2147483648.AAAA", "99999999999.AAAA", "5000000.AAAA", "1e9.AAAA" });

    for (const auto& text : corrupt)
    {
        SCOPED_TRACE (text.substring (0, 24));
        const auto given = HostedState::withWrapperText (GetParam(), hostState, text);
        ASSERT_FALSE (given.isEmpty());
        hosted->setStateInformation (given.getData(), static_cast<int> (given.getSize()));
        ASSERT_EQ (processBoth(), 0);
        EXPECT_EQ (hostedPluginBlock(), own);
    }
}

// The processor's one program, "Default", as an LV2 host meets it: a preset, which puts every
// parameter at its default and shows the defaults in the host. Whichever comes first,
// a session restored after it comes back exactly.
TEST_P (HostedPluginTest, TheDefaultProgramAndASessionInEitherOrder)
{
    if (GetParam() == Format::vst3)
        GTEST_SKIP() << "JUCE's VST3 host lists no programs; the processor's own are tested directly";

    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    applySetting (*hosted, firstSetting);
    processHosted (silence);
    juce::MemoryBlock session;
    hosted->getStateInformation (session);
    const auto sessionValues = normalisedValues (*hosted);

    juce::String error;
    const auto fresh = host.load (GetParam(), error);
    ASSERT_NE (fresh, nullptr) << error;
    fresh->enableAllBuses();
    fresh->prepareToPlay (rate, blockSize);
    juce::MidiBuffer midi;
    fresh->processBlock (silence, midi);
    const auto defaultValues = normalisedValues (*fresh);
    fresh->releaseResources();
    juce::MemoryBlock defaults;
    direct.getStateInformation (defaults);

    const auto program = programNamed (*hosted, "Default");
    ASSERT_GE (program, 0);
    hosted->setCurrentProgram (program);
    silence.clear();
    processHosted (silence);

    EXPECT_EQ (hostedPluginBlock(), defaults);
    EXPECT_EQ (normalisedValues (*hosted), defaultValues);

    hosted->setStateInformation (session.getData(), static_cast<int> (session.getSize()));
    silence.clear();
    processHosted (silence);
    juce::MemoryBlock reopened;
    hosted->getStateInformation (reopened);
    EXPECT_EQ (reopened, session);
    EXPECT_EQ (normalisedValues (*hosted), sessionValues);
}

// A host that re-activates the plug-in between two exports, as Ardour does (release,
// prepare at 1024 frames, then at 8192, and the export in blocks of 8192). The VST3 host
// keeps its instance, as Ardour does: the ring starts empty again, but the read pointer,
// the heads, the filters and the offset's smoothing go on from where the first export
// left them, so the second export is not the first one again, and the hosted plug-in
// gives what the processor gives for the same calls. JUCE's LV2 host, as REAPER does,
// makes a new instance at every prepare and gives it the state it saved: there each
// export starts afresh and the second is the first again.
TEST_P (HostedPluginTest, AReactivatedExportGoesOnFromWhereTheFirstEnded)
{
    constexpr int exportBlock = 8192, exportBlocks = 24;

    const auto exportThrough = [] (juce::AudioProcessor& processor) {
        juce::Random signal { 3 };
        juce::MidiBuffer midi;
        std::vector<float> samples;

        for (int b = 0; b < exportBlocks; ++b)
        {
            juce::AudioBuffer<float> buffer (2, exportBlock);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < exportBlock; ++i)
                    buffer.setSample (c, i, signal.nextFloat() - 0.5f);

            processor.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                samples.insert (samples.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + exportBlock);
        }

        return samples;
    };

    std::vector<float> exports[2][2];
    juce::AudioProcessor* const processors[] { hosted.get(), &direct };

    for (size_t p = 0; p < 2; ++p)
    {
        auto& processor = *processors[p];
        // A block to carry the values to the hosted plug-in, whose host saves them
        // before it makes a new instance.
        applySetting (processor, firstSetting);
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        juce::MidiBuffer midi;
        processor.processBlock (silence, midi);

        processor.releaseResources();
        processor.prepareToPlay (rate, exportBlock);
        exports[p][0] = exportThrough (processor);

        processor.releaseResources();
        processor.prepareToPlay (rate, 1024);
        processor.prepareToPlay (rate, exportBlock);
        exports[p][1] = exportThrough (processor);
    }

    EXPECT_NE (exports[1][1], exports[1][0]);

    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (exports[0][0], exports[1][0]);
        EXPECT_EQ (exports[0][1], exports[1][1]);
    }
    else
    {
        EXPECT_EQ (exports[0][1], exports[0][0]);
    }
}

// A host that sends longer blocks than it announced, as hosts do: prepared for 64
// frames, then given 8192, 65536 and a ragged 100; and a host that announces no
// maximum at all (0), then sends what it likes. The plug-in plays them all, and plays
// them as the processor does: in parts of the announced size through the VST3 (its
// wrapper's scratch buffers hold no more; with none announced, the 1024 frames the
// wrapper assumes before a setup), whole through the LV2.
TEST_P (HostedPluginTest, PlaysBlocksLongerThanItWasPreparedFor)
{
    for (const auto announced : { 64, 0 })
    {
        SCOPED_TRACE (testing::Message() << "announced " << announced);
        juce::String error;
        hosted = host.load (GetParam(), error);
        ASSERT_NE (hosted, nullptr) << error;
        hosted->enableAllBuses();
        hosted->prepareToPlay (rate, announced);
        QuillbrambleProcessor reference;
        reference.prepareToPlay (rate, announced);
        applySetting (*hosted, firstSetting);
        applySetting (reference, firstSetting);

        const auto part = GetParam() == Format::vst3 ? (announced > 0 ? announced : 1024) : 65536;
        juce::MidiBuffer midi;

        for (const auto length : { 8192, 65536, 100, 64, 8192, 1, 2, 512 })
        {
            SCOPED_TRACE (length);
            juce::AudioBuffer<float> theirs (2, length);
            harness::fillNoise (theirs, random);
            juce::AudioBuffer<float> ours (theirs);

            processHosted (theirs);
            for (int start = 0; start < length; start += part)
            {
                juce::AudioBuffer<float> piece (ours.getArrayOfWritePointers(), 2, start, std::min (part, length - start));
                reference.processBlock (piece, midi);
            }

            EXPECT_EQ (differingSamples (ours, theirs), 0);
        }
    }
}

// A host that saves and restores states in no set order, into any of its instances: a
// session's undo, a preset copied from one track to another. Three instances, each beside
// a processor called directly, take a seeded random run of steps: parameters set at
// random (and a block played, which takes them to the plug-in), a state saved, a saved
// state restored into any instance, a block of noise. A restored instance shows the
// values the state was saved with, on each side, and every instance plays as its
// processor does.
TEST_P (HostedPluginTest, RestoresStatesInAnyOrderIntoAnyInstance)
{
    struct Pair
    {
        std::unique_ptr<juce::AudioPluginInstance> hosted;
        QuillbrambleProcessor direct;
    };
    std::array<Pair, 3> pairs;
    pairs[0].hosted = std::move (hosted);
    for (size_t k = 1; k < pairs.size(); ++k)
    {
        juce::String error;
        pairs[k].hosted = host.load (GetParam(), error);
        ASSERT_NE (pairs[k].hosted, nullptr) << error;
        pairs[k].hosted->enableAllBuses();
        pairs[k].hosted->prepareToPlay (rate, blockSize);
    }
    for (auto& pair : pairs)
        pair.direct.prepareToPlay (rate, blockSize);

    // As each side shows its values: JUCE's LV2 host keeps its own, linear, normalised
    // values of a plug-in's properties, so values are compared within a side, as text.
    const auto texts = [] (juce::AudioProcessor& processor) {
        juce::StringArray shown;
        for (const auto& entry : parameterTable)
            shown.add (findByName (processor, entry.second)->getCurrentValueAsText());
        return shown;
    };
    const auto play = [] (Pair& pair, juce::AudioBuffer<float>& theirs) {
        juce::AudioBuffer<float> ours (theirs);
        juce::MidiBuffer midi;
        pair.hosted->processBlock (theirs, midi);
        pair.direct.processBlock (ours, midi);
        return differingSamples (ours, theirs);
    };

    struct Saved
    {
        juce::MemoryBlock state;
        juce::StringArray hostedTexts, directTexts;
    };
    std::vector<Saved> saved;
    std::mt19937 steps (41);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int step = 0; step < 60; ++step)
    {
        auto& pair = pairs[steps() % pairs.size()];
        const auto op = steps() % 4;
        SCOPED_TRACE (testing::Message() << "step " << step << ", kind " << op);

        if (op == 0)
        {
            // A plain value on the parameter's own steps, entered as text on both sides.
            for (const auto& entry : parameterTable)
            {
                const auto& range = dynamic_cast<juce::RangedAudioParameter&> (*findByName (pair.direct, entry.second));
                const auto text = juce::String (range.convertFrom0to1 (random.nextFloat()), 6);
                for (auto* processor : { static_cast<juce::AudioProcessor*> (pair.hosted.get()), static_cast<juce::AudioProcessor*> (&pair.direct) })
                {
                    auto* parameter = findByName (*processor, entry.second);
                    parameter->setValueNotifyingHost (parameter->getValueForText (text));
                }
            }

            // The values reach the plug-in with the next block, as from a host; JUCE's LV2
            // host would send values still waiting after a restore that came first.
            buffer.clear();
            ASSERT_EQ (play (pair, buffer), 0);
        }
        else if (op == 1)
        {
            Saved next;
            pair.hosted->getStateInformation (next.state);
            next.hostedTexts = texts (*pair.hosted);
            next.directTexts = texts (pair.direct);
            saved.push_back (std::move (next));
        }
        else if (op == 2 && ! saved.empty())
        {
            const auto& from = saved[steps() % saved.size()];
            pair.hosted->setStateInformation (from.state.getData(), static_cast<int> (from.state.getSize()));
            const auto block = HostedState::pluginBlock (GetParam(), from.state);
            pair.direct.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
            buffer.clear();
            ASSERT_EQ (play (pair, buffer), 0);
            EXPECT_EQ (texts (*pair.hosted), from.hostedTexts);
            EXPECT_EQ (texts (pair.direct), from.directTexts);
        }
        else
        {
            harness::fillNoise (buffer, random);
            ASSERT_EQ (play (pair, buffer), 0);
        }
    }

    for (auto& pair : pairs)
        pair.hosted->releaseResources();
}

// What a host reads of the plug-in's shape: its tail, which the VST3 reports (JUCE's LV2
// host has no tail to read), and its buses: one in, one out, stereo; in the VST3 also
// mono, never one into the other, which leaves the buses as they were; in the LV2, whose
// ports are fixed, stereo alone. The layouts are set, as a host sets them: JUCE's VST3
// host answers a question about a layout without asking the plug-in.
TEST_P (HostedPluginTest, ReportsItsTailAndBuses)
{
    if (GetParam() == Format::vst3)
        EXPECT_EQ (hosted->getTailLengthSeconds(), 0.0);

    ASSERT_EQ (hosted->getBusCount (true), 1);
    ASSERT_EQ (hosted->getBusCount (false), 1);

    const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();
    struct Case
    {
        juce::AudioChannelSet in, out;
        bool taken;
    };
    const auto vst3 = GetParam() == Format::vst3;
    const Case cases[] { { stereo, stereo, true }, { mono, mono, vst3 }, { mono, stereo, false }, { stereo, mono, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in.getDescription() + " into " + c.out.getDescription());
        hosted->releaseResources();
        const auto before = hosted->getBusesLayout();

        juce::AudioProcessor::BusesLayout asked;
        asked.inputBuses.add (c.in);
        asked.outputBuses.add (c.out);
        EXPECT_EQ (hosted->setBusesLayout (asked), c.taken);
        EXPECT_TRUE (hosted->getBusesLayout() == (c.taken ? asked : before));
    }

    hosted->enableAllBuses();
    hosted->prepareToPlay (rate, blockSize);
}

// A host that opens the plug-in again and again, as a session opens and a user adds
// tracks: after its last instance has closed (the library loaded anew) and beside
// instances still open (the library warm). Every instance plays the same noise into the
// same sound as a processor called directly.
TEST_P (HostedPluginTest, OpensAgainAndAgainColdAndWarm)
{
    hosted.reset();
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> open;

    for (int instance = 0; instance < 6; ++instance)
    {
        SCOPED_TRACE (testing::Message() << "instance " << instance);
        juce::String error;
        auto next = host.load (GetParam(), error);
        ASSERT_NE (next, nullptr) << error;
        next->enableAllBuses();
        next->prepareToPlay (rate, blockSize);

        QuillbrambleProcessor reference;
        reference.prepareToPlay (rate, blockSize);
        juce::Random noise (instance);
        juce::MidiBuffer midi;

        for (int block = 0; block < 8; ++block)
        {
            juce::AudioBuffer<float> theirs (2, blockSize);
            harness::fillNoise (theirs, noise);
            juce::AudioBuffer<float> ours (theirs);
            next->processBlock (theirs, midi);
            reference.processBlock (ours, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ (theirs.getSample (c, i), ours.getSample (c, i)) << "block " << block << ", frame " << i;
        }

        // Every other one stays open beside the next ones; the others close at once.
        if (instance % 2 == 0)
            open.push_back (std::move (next));
        else
            next->releaseResources();
    }

    for (auto& instance : open)
        instance->releaseResources();
}

// A host that plays at every common rate, in blocks of every kind of length, in an order
// no two sessions share, and automates every parameter at random before each block,
// its ends included. The output stays finite and bounded throughout. Each setting plays
// a twentieth of a second, and at least four blocks.
TEST_P (HostedPluginTest, PlaysEveryRateAndBlockLengthUnderRandomAutomation)
{
    struct RateAndBlock
    {
        double rate;
        int block;
    };
    std::vector<RateAndBlock> settings;
    for (const auto r : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        for (const auto b : { 1, 2, 3, 17, 64, 100, 512, 1000, 4096 })
            settings.push_back ({ r, b });
    std::shuffle (settings.begin(), settings.end(), std::mt19937 (29));

    const auto& parameters = hosted->getParameters();
    const auto randomValue = [this] {
        const auto pick = random.nextInt (8);
        return pick == 0 ? 0.0f : pick == 1 ? 1.0f
                                            : random.nextFloat();
    };

    for (const auto& setting : settings)
    {
        SCOPED_TRACE (testing::Message() << setting.rate << " Hz, blocks of " << setting.block);
        hosted->releaseResources();
        hosted->prepareToPlay (setting.rate, setting.block);

        const auto blocks = std::max (4, static_cast<int> (setting.rate / 20.0) / setting.block);
        juce::AudioBuffer<float> buffer (2, setting.block);
        for (int b = 0; b < blocks; ++b)
        {
            for (auto* parameter : parameters)
                parameter->setValue (randomValue());
            harness::fillNoise (buffer, random);
            processHosted (buffer);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < setting.block; ++i)
                {
                    const auto x = buffer.getSample (c, i);
                    ASSERT_TRUE (std::isfinite (x) && std::abs (x) < 1.0e6f) << x << " at block " << b << ", frame " << i;
                }
        }
    }
}

// The numbers of a locale that writes a decimal comma and groups thousands with a
// point, as de_DE's does, whether or not this machine has that locale installed.
struct DecimalComma : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// A host that follows its user's locale sets it for the whole process, C++ streams
// included, for as long as it runs.
class GlobalLocale
{
public:
    explicit GlobalLocale (const std::locale& locale) : previous (std::locale::global (locale)) {}
    ~GlobalLocale() { std::locale::global (previous); }

private:
    std::locale previous;
};

// In such a process the plug-in saves the same bytes and shows the same parameter
// texts as anywhere, and each text reads back as its value.
TEST_P (HostedPluginTest, SavesAndShowsTheSameTextsInADecimalCommaLocale)
{
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    applySetting (*hosted, firstSetting);
    processHosted (silence);

    const auto texts = [this] {
        juce::StringArray shown;
        for (auto* p : hosted->getParameters())
            shown.add (p->getText (p->getValue(), 100));
        return shown;
    };
    const auto block = hostedPluginBlock();
    const auto shown = texts();

    const GlobalLocale comma (std::locale (std::locale::classic(), new DecimalComma));
    ASSERT_EQ ((std::ostringstream() << 0.25).str(), "0,25");

    EXPECT_EQ (hostedPluginBlock(), block) << documentOf (hostedPluginBlock());
    EXPECT_EQ (texts().joinIntoString (" | "), shown.joinIntoString (" | "));

    for (auto* p : hosted->getParameters())
    {
        SCOPED_TRACE (p->getName (100));
        EXPECT_NEAR (p->getValueForText (p->getText (p->getValue(), 100)), p->getValue(), 0.01f);
    }
}

// Each factory preset as a host loads it: a .vstpreset file in the VST3 (the component's
// state of its "Comp" chunk, which the host hands to the wrapper), a preset of the
// bundle, listed by its label, in the LV2. Loaded over other settings, it sets every
// parameter as the preset does in the processor, and the block the plug-in then saves
// is the preset's own; the VST3 wrapper saves the very component state the file carries.
TEST_P (HostedPluginTest, LoadsEachFactoryPresetOverOtherSettings)
{
    const Setting earlier { "0.35", "2.5", "0.07", "0.61", "0.3", "-3", "2" };
    juce::AudioBuffer<float> silence (2, blockSize);

    if (GetParam() == Format::lv2)
        EXPECT_EQ (hosted->getNumPrograms(), static_cast<int> (factoryPresets::table.size()) + 1);

    for (const auto& preset : factoryPresets::table)
    {
        SCOPED_TRACE (preset.name);
        applySetting (*hosted, earlier);
        silence.clear();
        processHosted (silence);
        const auto before = normalisedValues (*hosted);

        juce::MemoryBlock file;

        if (GetParam() == Format::vst3)
        {
            ASSERT_TRUE (juce::File (QUILLBRAMBLE_VST3_PRESETS).getChildFile (preset.name + juce::String (".vstpreset")).loadFileAsData (file));
            ASSERT_TRUE (juce::VST3PluginFormat::setStateFromVSTPresetFile (hosted.get(), file));
        }
        else
        {
            const auto program = programNamed (*hosted, preset.name);
            ASSERT_GE (program, 0);
            hosted->setCurrentProgram (program);
        }

        silence.clear();
        processHosted (silence);
        factoryPresets::load (direct, preset);

        for (size_t i = 0; i < std::size (parameterTable); ++i)
        {
            const auto* name = parameterTable[i].second;
            auto* parameter = findByName (*hosted, name);
            ASSERT_NE (parameter, nullptr) << name;
            EXPECT_FLOAT_EQ (parameter->getValue(), hostedValueOf (GetParam(), direct, parameters::table[i], preset.values[i]))
                << name;
            EXPECT_NE (parameter->getValue(), before[static_cast<size_t> (parameter->getParameterIndex())]) << name;
        }

        EXPECT_EQ (hostedPluginBlock(), factoryPresets::stateOf (preset));

        if (GetParam() == Format::vst3)
            EXPECT_EQ (hostedComponentState(), componentChunkOf (file));
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPluginTest, testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& info) { return PluginHost::nameOf (info.param).toStdString(); });
