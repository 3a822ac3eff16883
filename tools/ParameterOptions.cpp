#include "tools/ParameterOptions.h"

#include "plugin/PluginProcessor.h"
#include "tools/OutputFile.h"

#include <utility>
#include <vector>

namespace
{
using juce::ConsoleApplication;

std::vector<juce::RangedAudioParameter*> parametersOf (const QuillbrambleProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> parameters;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.push_back (ranged);

    return parameters;
}

void loadState (const juce::File& file, QuillbrambleProcessor& processor)
{
    juce::MemoryBlock block;

    if (file.isDirectory())
        ConsoleApplication::fail ("cannot read the state file " + file.getFullPathName() + ": it is a folder");

    if (! file.existsAsFile() || ! file.loadFileAsData (block))
        ConsoleApplication::fail ("cannot read the state file " + file.getFullPathName());

    // The processor ignores a block it does not take, silently; one it takes replaces
    // its tree whole.
    const auto before = processor.valueTreeState.state;
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    if (processor.valueTreeState.state == before)
        ConsoleApplication::fail (file.getFullPathName() + " is not a saved Quillbramble state");
}
} // namespace

juce::StringArray ParameterOptions::names (const QuillbrambleProcessor& processor, juce::StringArray names)
{
    names.add ("state");

    for (const auto* parameter : parametersOf (processor))
        names.add (parameter->getParameterID());

    return names;
}

juce::String ParameterOptions::describe (const QuillbrambleProcessor& processor)
{
    juce::String lines;

    for (const auto* parameter : parametersOf (processor))
    {
        const auto& range = parameter->getNormalisableRange();
        lines << ("  --" + parameter->getParameterID() + " V").paddedRight (' ', 22)
              << parameter->getName (64) << ", " << CommandLine::format (range.start) << " to "
              << CommandLine::format (range.end) << " (default "
              << CommandLine::format (parameter->convertFrom0to1 (parameter->getDefaultValue())) << ")\n";
    }

    return lines;
}

void ParameterOptions::apply (const CommandLine& commandLine, QuillbrambleProcessor& processor)
{
    // Every value is checked before anything is loaded or set.
    std::vector<std::pair<juce::RangedAudioParameter*, float>> values;

    for (auto* parameter : parametersOf (processor))
    {
        const auto id = parameter->getParameterID();

        if (! commandLine.has (id))
            continue;

        const auto value = commandLine.parsedFloat (id);
        const auto& range = parameter->getNormalisableRange();

        if (! (value >= range.start && value <= range.end))
            CommandLine::failOutOfRange (id, commandLine.text (id), range.start, range.end);

        values.emplace_back (parameter, value);
    }

    if (commandLine.has ("state"))
        loadState (commandLine.optionFile ("state"), processor);

    for (const auto& [parameter, value] : values)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

std::unique_ptr<OutputFile> ParameterOptions::writeState (const CommandLine& commandLine, const juce::String& option,
                                                       QuillbrambleProcessor& processor)
{
    if (! commandLine.has (option))
        return {};

    juce::MemoryBlock block;
    processor.getStateInformation (block);

    auto output = std::make_unique<OutputFile> (commandLine.optionFile (option));
    output->write (block);
    return output;
}
