#include "plugin/XmlParserGuard.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/StateBlocks.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <iomanip>
#include <map>
#include <mutex>
#include <thread>

using harness::plain;
using harness::setPlain;

namespace
{
// The order matters: children that a restore adds are expected in this order, and the expected
// text is built by walking this list.
const char* const idsInByteOrder[] { "buffer_size", "dry_wet", "feedback", "head_ratio", "nb_head", "read_offset", "read_speed" };

// Plain values away from the defaults, as (id, value); and a second set unlike the first.
const std::pair<const char*, float> firstValues[] {
    { "dry_wet", 0.8f },
    { "read_speed", 0.75f },
    { "buffer_size", 0.05f },
    { "feedback", 0.4f },
    { "read_offset", -0.2f },
    { "head_ratio", -1.5f },
    { "nb_head", 3.0f },
};
const std::pair<const char*, float> secondValues[] {
    { "dry_wet", 0.3f },
    { "read_speed", -2.5f },
    { "buffer_size", 1.5f },
    { "feedback", 0.9f },
    { "read_offset", 0.6f },
    { "head_ratio", 2.25f },
    { "nb_head", 2.0f },
};

// Takes any range of id and value pairs, so the arrays above and a map both work.
template <typename Values>
void setAll (QuillbrambleProcessor& processor, const Values& values)
{
    for (const auto& [id, value] : values)
        setPlain (processor, id, value);
}

std::map<std::string, float> plainValues (const QuillbrambleProcessor& processor)
{
    std::map<std::string, float> values;
    for (const auto* id : idsInByteOrder)
        values[id] = plain (processor, id);
    return values;
}

// The framework's text form of a double, which the saved document uses for values.
std::string valueText (float value)
{
    // The float is widened to a double before it becomes text, so 0.3f is written with the digits
    // of the nearest float, about 0.30000001, and not as 0.3.
    return juce::var (static_cast<double> (value)).toString().toStdString();
}

std::string savedBlock (QuillbrambleProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // The length is passed along because the block contains zero bytes, at which a plain C string
    // would end.
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

void restore (QuillbrambleProcessor& processor, const std::string& block)
{
    processor.setStateInformation (block.data(), static_cast<int> (block.size()));
}

// A processor away from its defaults, with its values noted.
struct DistinctProcessor
{
    DistinctProcessor()
    {
        setAll (processor, firstValues);
        // The values are read back from the processor and not copied from the table, since a
        // parameter may round what it is given to its step.
        before = plainValues (processor);
    }

    // The saved block expected after a restore, "@" in `root` standing for the children
    // the restore adds (see stateblocks::Accepted).
    std::string expectedBlock (const std::string& root) const
    {
        // Collects a child for each id the root does not name, holding the value from before the
        // restore. A root that names only nb_head gets the other six, buffer_size first. The
        // search includes the quotes, so only a complete id counts as named.
        std::string added;
        for (const auto* id : idsInByteOrder)
            if (root.find ("id=\"" + std::string (id) + "\"") == std::string::npos)
                added += "<PARAM id=\"" + std::string (id) + "\" value=\"" + valueText (before.at (id)) + "\"/>";

        auto text = root;
        // A root without the mark is used as it stands, and the collected children are dropped.
        if (const auto at = text.find ('@'); at != std::string::npos)
            text.replace (at, 1, added);

        return stateblocks::document (text);
    }

    QuillbrambleProcessor processor;
    std::map<std::string, float> before;
};
} // namespace

TEST (State, RejectedBlocksLeaveTheSavedBlockAsItWas)
{
    DistinctProcessor fixture;
    auto& processor = fixture.processor;
    // One processor takes all the blocks in turn and is compared with this first save each time,
    // so a block that changed anything fails at its own name.
    const auto saved = savedBlock (processor);

    for (const auto& [name, block] : stateblocks::rejectedBlocks())
    {
        SCOPED_TRACE (name);
        restore (processor, block);
        EXPECT_EQ (savedBlock (processor), saved);
    }
}

TEST (State, AcceptedBlocksAreWrittenBackWithEverythingTheyCarried)
{
    for (const auto& [name, block, expectedRoot] : stateblocks::acceptedBlocks())
    {
        SCOPED_TRACE (name);
        // Accepted blocks do change the processor, so each gets a new fixture and the values noted
        // before the restore stay the right ones to expect.
        DistinctProcessor fixture;
        restore (fixture.processor, block);
        EXPECT_EQ (savedBlock (fixture.processor), fixture.expectedBlock (expectedRoot));
    }
}

// Blocks that the framework's parser would read in time growing faster than their size.
TEST (State, BlocksThatWouldCostMoreThanTheirSizeChangeNothing)
{
    using stateblocks::repeated;
    const std::string child = "<PARAM id=\"nb_head\" value=\"2\"/>";
    std::string names;
    for (int i = 0; i < XmlParserGuard::maximumNames; ++i)
        names += "<e" + std::to_string (i) + "/>";

    // clang-format off
    const std::pair<const char*, std::string> blocks[] {
        { "a name more than the guard allows", "<Parameters>" + child + names + "</Parameters>" },
        { "a value of many references", "<Parameters note=\"" + repeated ("&amp;", 20000) + "\">" + child + "</Parameters>" },
        { "a close tag without its > under nesting", "<Parameters>" + child + repeated ("<a>", 200) + "</a" },
    };
    // clang-format on

    DistinctProcessor fixture;
    const auto saved = savedBlock (fixture.processor);

    for (const auto& [name, root] : blocks)
    {
        SCOPED_TRACE (name);
        restore (fixture.processor, stateblocks::document (root));
        EXPECT_EQ (savedBlock (fixture.processor), saved);
    }
}

// The same bytes in a Standalone, which keeps the C locale, and in a host that sets the
// user's UTF-8 one: refused in both, or restored to the same saved block.
TEST (State, ABlockRestoresAlikeInEveryLocale)
{
    const auto* utf8 = ScopedLocale::utf8();
    if (utf8 == nullptr)
        GTEST_SKIP() << "no UTF-8 locale on this machine";

    const std::string child = "<PARAM id=\"nb_head\" value=\"2\"/>";

    // clang-format off
    struct Case { const char* name; std::string root; bool restored; };
    const Case cases[] {
        { "an element's name", "<Parameters>" + child + "<Pr\xc3\xbc" "fung/></Parameters>", false },
        { "an attribute's name", "<Parameters>" + child + "<x \xc3\xa9t\xc3\xa9=\"1\"/></Parameters>", false },
        { "whitespace in markup", "<Parameters\xe3\x80\x80note=\"1\">" + child + "</Parameters>", false },
        { "an entity's name", "<Parameters note=\"&apo\xc5\xbf;\">" + child + "</Parameters>", false },
        { "values, text and comments", "<Parameters note=\"\xc3\xa9&#8364;\"><!-- \xc3\xa9 -->\xe3\x80\x80" + child + "</Parameters>", true },
        { "whitespace before a parameter's value", "<Parameters><PARAM id=\"nb_head\" value=\"\xe3\x80\x80" "2\"/></Parameters>", true },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::map<std::string, std::string> saved;

        for (const auto* locale : { "C", utf8 })
        {
            const ScopedLocale scoped (locale);
            ASSERT_TRUE (scoped.isSet());
            DistinctProcessor fixture;
            const auto before = savedBlock (fixture.processor);
            restore (fixture.processor, stateblocks::document (c.root));
            saved[locale] = savedBlock (fixture.processor);
            EXPECT_EQ (saved[locale] != before, c.restored) << locale;
        }

        EXPECT_EQ (saved["C"], saved[utf8]);
    }
}

TEST (State, AFreshProcessorSavesItsDefaultsInTheByteOrderOfTheIds)
{
    ASSERT_EQ (stateblocks::freshDocument.size(), 325u);
    // The literal needs its explicit length of 8 because it contains zero bytes. Bytes five and
    // six match the document's size, low byte first: 0x45 + 0x01 * 256 = 325. The zero byte at the
    // end is not part of that count.
    const auto expected = std::string ("\x56\x43\x32\x21\x45\x01\x00\x00", 8) + stateblocks::freshDocument + '\0';

    QuillbrambleProcessor processor;
    EXPECT_EQ (savedBlock (processor), expected);
}

TEST (State, RestoringASavedBlockBringsBackEveryValueAndTheSameBlock)
{
    DistinctProcessor fixture;
    auto& processor = fixture.processor;
    const auto saved = savedBlock (processor);

    setAll (processor, secondValues);
    // Every value has to differ before the restore. One that already matched would look restored
    // even if the block had been ignored.
    for (const auto& [id, value] : plainValues (processor))
        ASSERT_NE (value, fixture.before.at (id)) << id;

    restore (processor, saved);
    EXPECT_EQ (plainValues (processor), fixture.before);
    EXPECT_EQ (savedBlock (processor), saved);
}

// Whatever normalised value a host sets, the processor runs with the value the
// parameter shows, saves that value, and a restore brings back the same value and
// the same block, however many times it is saved and restored.
TEST (State, EveryValueAHostSetsIsSavedAsSetAndComesBackUnchanged)
{
    QuillbrambleProcessor processor, other;
    juce::Random random { 29 };

    for (const auto* id : idsInByteOrder)
    {
        auto& p = dynamic_cast<juce::AudioParameterFloat&> (harness::parameter (processor, id));

        for (int i = 0; i < 400; ++i)
        {
            // The first two rounds set the ends, 0 and 1. Rounds 2 to 19 go down from 0.9998 to
            // 0.9981 in steps of 0.0001, close to the top of the range, and the other 380 are
            // random.
            const auto normalised = i < 2 ? static_cast<float> (i) : i < 20 ? 1.0f - static_cast<float> (i) * 1.0e-4f
                                                                            : random.nextFloat();
            SCOPED_TRACE (testing::Message() << id << " set to " << std::setprecision (9) << normalised);
            p.setValueNotifyingHost (normalised);
            const auto set = p.get();
            // Two copies of the value are compared: the one the processor reads and the one the
            // parameter itself holds.
            ASSERT_EQ (plain (processor, id), set);

            const auto block = savedBlock (processor);
            ASSERT_NE (block.find ("value=\"" + valueText (set) + "\""), std::string::npos);

            auto carried = block;
            // Each round restores what the previous one saved, so a rounding error too small to
            // see once would add up and show.
            for (int trip = 0; trip < 3; ++trip)
            {
                restore (other, carried);
                ASSERT_EQ (plain (other, id), set) << "after " << trip + 1 << " restores";
                ASSERT_EQ (dynamic_cast<juce::AudioParameterFloat&> (harness::parameter (other, id)).get(), set);
                carried = savedBlock (other);
                ASSERT_EQ (carried, block);
            }
        }
    }
}

namespace
{
// Counts the changes a processor announces, by parameter id. The index passed in is the position
// in the host's list and is turned into the id through the parameter itself.
struct ChangeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor* processor, int index, float) override
    {
        ++changes[dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[index])->paramID.toStdString()];
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::map<std::string, int> changes;
};
} // namespace

// Each named parameter takes its value from the last child naming it and announces a
// change; every other one keeps its value and stays silent.
TEST (State, RestoreSetsTheNamedParametersOnlyAndAnnouncesTheirChanges)
{
    // The map names only the parameters the children should set; any id absent from it is expected
    // to keep its value.
    struct Case
    {
        const char* children;
        std::map<std::string, float> expected;
    };
    // A value that is missing or has no number in it reads as 0 and is then clamped, so nb_head
    // ends at 1. The last child wins even when it has no value, and its tag name does not matter.
    // Text for a value that is not a number gives the minimum, and infinite or huge values give
    // the nearer end. Ids are matched with their case.
    const Case cases[] {
        { "<PARAM id=\"nb_head\" value=\"2.6\"/>", { { "nb_head", 3.0f } } },
        { "<PARAM id=\"nb_head\" value=\" 2.4\"/>", { { "nb_head", 2.0f } } },
        { "<PARAM id=\"nb_head\" value=\"abc\"/>", { { "nb_head", 1.0f } } },
        { "<PARAM id=\"nb_head\"/>", { { "nb_head", 1.0f } } },
        { "<Other id=\"nb_head\" value=\"2\"/>", { { "nb_head", 2.0f } } },
        { "<PARAM id=\"nb_head\" value=\"2\"/><PARAM id=\"nb_head\" value=\"4\"/>", { { "nb_head", 4.0f } } },
        { "<PARAM id=\"nb_head\" value=\"4\"/><Other id=\"nb_head\"/>", { { "nb_head", 1.0f } } },
        { "<PARAM id=\"buffer_size\" value=\"nan\"/><PARAM id=\"dry_wet\" value=\"-NaN\"/>",
          { { "buffer_size", 0.0001f }, { "dry_wet", 0.0f } } },
        { "<PARAM id=\"nb_head\" value=\"1e9\"/><PARAM id=\"read_speed\" value=\"-inf\"/>",
          { { "nb_head", 4.0f }, { "read_speed", -4.0f } } },
        { "<PARAM id=\"Nb_Head\" value=\"2\"/><PARAM id=\"gain\" value=\"2\"/><PARAM value=\"2\"/>", {} },
        { "", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.children);
        DistinctProcessor fixture;
        ChangeCounter counter;
        // The counter joins after the fixture has set its own values, so only changes made by the
        // restore are counted.
        fixture.processor.addListener (&counter);

        restore (fixture.processor, stateblocks::document (std::string ("<Parameters>") + c.children + "</Parameters>"));
        // The counter is destroyed before the processor, so it is removed while both still exist.
        fixture.processor.removeListener (&counter);

        for (const auto& [id, value] : plainValues (fixture.processor))
        {
            const auto named = c.expected.find (id);
            const auto expected = named != c.expected.end() ? named->second : fixture.before.at (id);
            EXPECT_EQ (value, expected) << id;

            // Three outcomes: an unnamed parameter must stay silent, and one whose value changed
            // must announce it at least once. A named one that keeps its value may do either, as
            // with "2.6", which snaps to the 3 the fixture already had.
            if (named == c.expected.end())
            {
                EXPECT_EQ (counter.changes[id], 0) << id;
            }
            else if (std::not_equal_to<float>() (expected, fixture.before.at (id)))
            {
                EXPECT_GT (counter.changes[id], 0) << id;
            }
        }
    }
}

TEST (State, TheLaterOfTwoChildrenWithTheSameIdStaysConnected)
{
    DistinctProcessor fixture;
    restore (fixture.processor, stateblocks::document ("<Parameters><PARAM id=\"nb_head\" value=\"2\"/><Other id=\"nb_head\" value=\"4\"/></Parameters>"));
    // A change made after the restore shows which child the parameter writes to. Only the second
    // may take the new value; the first keeps its "2".
    setPlain (fixture.processor, "nb_head", 1.0f);

    EXPECT_EQ (savedBlock (fixture.processor),
               fixture.expectedBlock ("<Parameters><PARAM id=\"nb_head\" value=\"2\"/><Other id=\"nb_head\" value=\"" + valueText (1.0f) + "\"/>@</Parameters>"));
}

// The engine publishes the record it runs with on the first frame of every
// 1000-frame block after the first: six of the seven values.
TEST (State, BlocksProcessedDuringRestoresSeeEachParameterBeforeOrAfterItsChange)
{
    QuillbrambleProcessor first, second, processor;
    setAll (first, firstValues);
    setAll (second, secondValues);
    const std::string blocks[] { savedBlock (first), savedBlock (second) };

    using Values = ostra::ExchangeBuffer::Values;
    // Both lambdas list the six values in the same order, because they are compared by position.
    // buffer_size is the one left out.
    const auto published = [] (const std::map<std::string, float>& v) {
        return std::array { v.at ("feedback"), v.at ("dry_wet"), v.at ("read_speed"), v.at ("head_ratio"), v.at ("nb_head"), v.at ("read_offset") };
    };
    const auto seen = [] (const Values& v) { return std::array { v.feedback, v.dryWet, v.readSpeed, v.headRatio, v.headCount, v.readOffset }; };
    const auto expected = std::array { published (plainValues (first)), published (plainValues (second)) };

    constexpr int frames = 1000;
    processor.prepareToPlay (48000.0, frames);
    // This runs before the thread starts, so the defaults are replaced before the first block and
    // every published value should come from one of the two sets.
    restore (processor, blocks[0]);
    std::atomic<bool> playing { true };
    // The restoring thread raises this counter and the loop below reads it, so it is atomic. Its
    // parity also picks the block, which makes the two sets alternate.
    std::atomic<int> restores { 0 };

    std::thread host ([&] {
        while (playing)
            restore (processor, blocks[restores++ % 2]);
    });

    juce::AudioBuffer<float> buffer (2, frames);
    juce::MidiBuffer midi;
    // Mismatches are counted rather than asserted inside the loop: an early return would destroy a
    // thread that has not been joined, and that ends the whole program.
    int mismatches = 0;

    // At least a hundred restores fall within the blocks, however the threads are scheduled.
    for (int b = 0; b < 2000 || restores < 100; ++b)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);

        if (b == 0)
            continue;

        // The lock is held just for the copy, since it is released when the lambda returns; the
        // comparison then works on values that cannot change.
        const auto values = [&] { const std::lock_guard lock (processor.exchangeBuffer->mutex); return seen (processor.exchangeBuffer->values); }();

        // Each value is judged by itself. A block may mix the two sets, as restores change one
        // parameter after another, and only a value found in neither set counts.
        for (size_t i = 0; i < values.size(); ++i)
            mismatches += std::not_equal_to<float>() (values[i], expected[0][i])
                          && std::not_equal_to<float>() (values[i], expected[1][i]);
    }

    // The flag has to fall before the join, or the thread would go on restoring and the join would
    // never return.
    playing = false;
    host.join();

    EXPECT_EQ (mismatches, 0);
}
