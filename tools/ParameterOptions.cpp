#include "tools/ParameterOptions.h"

#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "tools/OutputFile.h"

#include <utility>
#include <vector>

namespace
{
using juce::ConsoleApplication;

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

juce::StringArray ParameterOptions::names (juce::StringArray names)
{
    names.add ("state");

    for (const auto& definition : parameters::table)
        names.add (definition.id);

    return names;
}

juce::String ParameterOptions::describe()
{
    juce::String lines;

    for (const auto& definition : parameters::table)
    {
        lines << ("  --" + juce::String (definition.id) + " V").paddedRight (' ', 22) << definition.name << ", "
              << CommandLine::format (definition.minimum) << " to " << CommandLine::format (definition.maximum)
              << " (default " << CommandLine::format (definition.defaultValue) << ")\n";
    }

    return lines;
}

void ParameterOptions::apply (const CommandLine& commandLine, QuillbrambleProcessor& processor)
{
    // Every value is checked before anything is loaded or set.
    std::vector<std::pair<const char*, float>> values;

    for (const auto& definition : parameters::table)
    {
        const auto* id = definition.id;

        if (! commandLine.has (id))
            continue;

        const auto value = commandLine.parsedFloat (id);

        if (! (value >= definition.minimum && value <= definition.maximum))
            CommandLine::failOutOfRange (id, commandLine.text (id), definition.minimum, definition.maximum);

        values.emplace_back (id, value);
    }

    if (commandLine.has ("state"))
        loadState (commandLine.optionFile ("state"), processor);

    for (const auto& [id, value] : values)
        parameters::setPlainValue (processor.valueTreeState, id, value);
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
