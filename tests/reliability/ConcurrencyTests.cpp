#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <iomanip>
#include <map>
#include <string>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

// At least this long, and until every thread has done a share of its work; never
// longer than the limit, so that a starved thread shows as a failure, not a hang.
constexpr auto runTime = std::chrono::seconds (2);
constexpr auto timeLimit = std::chrono::seconds (120);
constexpr int audioBlock = 64;

// Automation as a host's wrapper delivers it: the value set, then the listeners told.
void automate (QuillbrambleProcessor& processor, const char* id, float normalised)
{
    juce::AudioProcessorParameter& p = harness::parameter (processor, id);
    p.setValue (normalised);
    p.sendValueChangedMessageToListeners (normalised);
}

struct Counts
{
    std::atomic<long> blocks { 0 }, rounds { 0 }, restores { 0 }, paints { 0 }, editorsOpened { 0 };

    bool everyShareDone() const
    {
        return blocks > 1000 && rounds > 100 && restores > 10 && paints > 40 && editorsOpened > 3;
    }
};

// The audio thread: 64-frame blocks of noise until told to stop.
void playAudio (QuillbrambleProcessor& processor, const std::atomic<bool>& stop, Counts& counts)
{
    juce::AudioBuffer<float> buffer (2, audioBlock);
    juce::MidiBuffer midi;
    juce::Random random (3);

    while (! stop.load())
    {
        harness::fillNoise (buffer, random);
        processor.processBlock (buffer, midi);
        ++counts.blocks;
        std::this_thread::yield();
    }
}

// The host thread: every parameter automated, the state saved and restored now and
// then; last of all every parameter set once more. Returns those last values.
std::map<std::string, float> automateAndSwapStates (QuillbrambleProcessor& processor, Counts& counts)
{
    juce::Random random (17);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    const auto start = Clock::now();
    const auto goOn = [&] {
        const auto elapsed = Clock::now() - start;
        return elapsed < timeLimit && (elapsed < runTime || ! counts.everyShareDone());
    };

    while (goOn())
    {
        for (const auto& definition : parameters::table)
        {
            const auto* id = definition.id;
            const auto roll = random.nextInt (10);
            automate (processor, id, roll == 0 ? 1.0f : roll == 1 ? 0.0f
                                                                  : random.nextFloat());
        }

        const auto round = ++counts.rounds;
        if (round % 8 == 0)
            processor.getStateInformation (saved);
        else if (round % 8 == 4)
        {
            processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
            ++counts.restores;
        }

        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    std::map<std::string, float> last;
    for (const auto& definition : parameters::table)
    {
        const auto* id = definition.id;
        const auto normalised = random.nextFloat();
        automate (processor, id, normalised);
        last[id] = harness::parameter (processor, id).convertFrom0to1 (normalised);
    }
    return last;
}

// The message thread: paints the open editor every few milliseconds, closes it now
// and then and opens a new one, until the host is done.
struct EditorChurn final : juce::Timer
{
    EditorChurn (QuillbrambleProcessor& p, const std::atomic<bool>& finished, Counts& c)
        : processor (p), hostFinished (finished), counts (c)
    {
        startTimer (3);
    }

    ~EditorChurn() override
    {
        close();
    }

    void timerCallback() override
    {
        if (hostFinished.load())
        {
            stopTimer();
            juce::MessageManager::getInstance()->stopDispatchLoop();
            return;
        }

        if (editor == nullptr)
        {
            editor.reset (processor.createEditorIfNeeded());
            editor->setSize (500 + 100 * static_cast<int> (counts.editorsOpened.load() % 4), 500);
            ++counts.editorsOpened;
        }

        editor->createComponentSnapshot (editor->getLocalBounds());

        if (++counts.paints % 15 == 0)
            close();
    }

    void close()
    {
        if (editor == nullptr)
            return;
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    QuillbrambleProcessor& processor;
    const std::atomic<bool>& hostFinished;
    Counts& counts;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

std::map<std::string, float> savedValues (QuillbrambleProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    std::map<std::string, float> values;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize())))
        for (const auto* child : xml->getChildIterator())
            values[child->getStringAttribute ("id").toStdString()] = static_cast<float> (child->getDoubleAttribute ("value"));

    return values;
}
} // namespace

// A deadlock shows as the test's time-out; a data race in the thread sanitizer's build.
TEST (Concurrency, AudioEditorsAndHostAutomationRunTogether)
{
    QuillbrambleProcessor processor;
    processor.prepareToPlay (48000.0, audioBlock);

    Counts counts;
    std::atomic<bool> hostFinished { false }, stopAudio { false };
    std::map<std::string, float> lastSet;

    std::thread audio (playAudio, std::ref (processor), std::cref (stopAudio), std::ref (counts));
    std::thread host ([&] {
        lastSet = automateAndSwapStates (processor, counts);
        hostFinished = true;
    });

    {
        EditorChurn churn (processor, hostFinished, counts);
        juce::MessageManager::getInstance()->runDispatchLoop();
    }

    stopAudio = true;
    audio.join();
    host.join();

    const auto saved = savedValues (processor);
    ASSERT_EQ (saved.size(), lastSet.size());
    for (const auto& [id, value] : lastSet)
        EXPECT_EQ (saved.at (id), value) << std::setprecision (9) << id << " saved as " << saved.at (id) << ", last set to " << value;
    EXPECT_EQ (processor.getActiveEditor(), nullptr);

    // Every thread did its share of the work while the others ran.
    EXPECT_TRUE (counts.everyShareDone()) << counts.blocks << " blocks, " << counts.rounds << " rounds of automation, "
                                          << counts.restores << " restores, " << counts.paints << " paints, "
                                          << counts.editorsOpened << " editors";
}
