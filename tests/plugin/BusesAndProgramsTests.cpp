/*
 * Checks what the processor tells a host about itself before any audio runs: the buses and layouts
 * it accepts, its single program, its fixed traits and its editor. Each test builds its own
 * processor, so what one test sets on it cannot reach the next. The exception is the wrapper type,
 * which the framework holds outside any processor: the last program test sets it before each
 * construction and puts it back straight after.
 */
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <utility>

using Set = juce::AudioChannelSet;

TEST (Buses, OneStereoInputAndOneStereoOutput)
{
    QuillbrambleProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);

    for (const auto isInput : { true, false })
    {
        const auto* bus = processor.getBus (isInput, 0);
        EXPECT_EQ (bus->getName(), isInput ? "Input" : "Output");
        EXPECT_EQ (bus->getDefaultLayout(), Set::stereo());
        EXPECT_TRUE (bus->isEnabledByDefault());
        EXPECT_FALSE (processor.canAddBus (isInput));
    }
}

TEST (Buses, OnlyMonoToMonoAndStereoToStereoAreSupported)
{
    // clang-format off
    struct Case { Set input, output; bool supported; };
    // A matching channel count is not enough: two discrete channels are as many as stereo has, and
    // are still refused. Mono and stereo are each accepted only with the same set on the other
    // side, so a disabled side is refused too.
    const Case cases[] {
        { Set::mono(),             Set::mono(),             true },
        { Set::stereo(),           Set::stereo(),           true },
        { Set::mono(),             Set::stereo(),           false },
        { Set::stereo(),           Set::mono(),             false },
        { Set::stereo(),           Set::disabled(),         false },
        { Set::disabled(),         Set::mono(),             false },
        { Set::disabled(),         Set::stereo(),           false },
        { Set::disabled(),         Set::disabled(),         false },
        { Set::createLCR(),        Set::createLCR(),        false },
        { Set::quadraphonic(),     Set::quadraphonic(),     false },
        { Set::create5point1(),    Set::create5point1(),    false },
        { Set::create7point1(),    Set::create7point1(),    false },
        { Set::discreteChannels (2), Set::discreteChannels (2), false },
    };
    // clang-format on

    const QuillbrambleProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.input.getDescription() + " to " + c.output.getDescription()).toStdString());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported);
    }
}

TEST (Buses, ANoBusLayoutIsRejected)
{
    // The braces make a layout with no buses in either direction, so there is no input or output
    // set to compare. The answer has to be a plain false.
    const QuillbrambleProcessor processor;
    EXPECT_FALSE (processor.isBusesLayoutSupported ({}));
}

TEST (Programs, OneNamelessProgramThatCannotChange)
{
    QuillbrambleProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 1);

    // Index 0 is the one program there is; -1, 1 and 7 lie outside the range, and calls with them
    // must neither fail nor move the current program from 0.
    for (const auto index : { -1, 0, 1, 7 })
    {
        SCOPED_TRACE (index);
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_EQ (processor.getProgramName (index), "");
        processor.changeProgramName (index, "Renamed");
        EXPECT_EQ (processor.getProgramName (index), "");
    }
}

// The wrappers that publish the program to the host by name see "Default"; every other
// keeps the nameless program.
TEST (Programs, NamedOnlyForTheWrappersThatListIt)
{
    using Wrapper = juce::AudioProcessor::WrapperType;
    const std::pair<Wrapper, juce::String> cases[] {
        { juce::AudioProcessor::wrapperType_VST3, "Default" },
        { juce::AudioProcessor::wrapperType_LV2, "Default" },
        { juce::AudioProcessor::wrapperType_AAX, "" },
        { juce::AudioProcessor::wrapperType_AudioUnit, "" },
        { juce::AudioProcessor::wrapperType_Standalone, "" },
    };

    for (const auto& [wrapper, name] : cases)
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (wrapper));
        // The base class takes its wrapper type from this setting while it is constructed, so the
        // call has to come before the processor is built.
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        QuillbrambleProcessor processor;
        // The setting stays until it is changed, so without this reset processors built later on
        // this thread would take the type of the last case.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        EXPECT_EQ (processor.getNumPrograms(), 1);
        EXPECT_EQ (processor.getProgramName (0), name);
    }
}

TEST (Identity, NameTailMidiAndEditor)
{
    QuillbrambleProcessor processor;
    EXPECT_EQ (processor.getName(), "Quillbramble");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getLatencySamples(), 0);
    // With no bypass parameter of the processor's own, the parameter list holds nothing extra for
    // a host to show.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());

    ASSERT_TRUE (processor.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getAudioProcessor(), &processor);
    // The framework expects the processor to be told before an editor goes. The editor is declared
    // after the processor, so it is also destroyed first, while the processor it refers to still
    // exists.
    processor.editorBeingDeleted (editor.get());
}
