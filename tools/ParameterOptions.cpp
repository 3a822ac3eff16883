#include "tools/ParameterOptions.h"

#include "plugin/FactoryPresets.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "tools/DescriptorIo.h"
#include "tools/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{
using juce::ConsoleApplication;

// A saved state is some 400 bytes; one of its size limit is no state, and reading on
// from something endless, such as /dev/zero, would take all the memory there is.
constexpr size_t maximumStateBytes = 16 << 20;

// Whatever the file is, a pipe or a device too, read to its end.
juce::MemoryBlock readStateFile (const juce::File& file)
{
    const auto path = file.getFullPathName();

    // Opening a folder for reading succeeds and only the read fails, so it is caught here.
    if (file.isDirectory())
        ConsoleApplication::fail ("cannot read the state file " + path + ": it is a folder");

    const auto descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (descriptor < 0)
        ConsoleApplication::fail ("cannot read the state file " + path + ": " + juce::String (std::strerror (errno)));

    juce::MemoryBlock block;
    auto tooLarge = false;
    const auto read = DescriptorIo::readToEnd (descriptor, [&block, &tooLarge] (const char* bytes, size_t count) {
        // Tested before the append, so the block never grows past the limit.
        tooLarge = block.getSize() + count > maximumStateBytes;

        if (! tooLarge)
            block.append (bytes, count);

        return ! tooLarge;
    });
    // Copied before close(), which may change errno; it means something only if the read failed.
    const juce::String error (std::strerror (errno));
    ::close (descriptor);

    // Comes before the test of read, which is false as well when the lambda stops the reading.
    if (tooLarge)
        ConsoleApplication::fail ("cannot read the state file " + path + ": it holds more than "
                                  + juce::File::descriptionOfSizeInBytes (maximumStateBytes)
                                  + ", which no saved state does");

    if (! read)
        ConsoleApplication::fail ("cannot read the state file " + path + ": " + error);

    return block;
}

void loadState (const juce::File& file, QuillbrambleProcessor& processor)
{
    const auto block = readStateFile (file);

    // The processor ignores a block it does not take, silently; one it takes replaces
    // its tree whole.
    const auto before = processor.valueTreeState.state;
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    if (processor.valueTreeState.state == before)
        ConsoleApplication::fail (file.getFullPathName() + " is not a saved Quillbramble state");
}

void loadPreset (const juce::String& key, QuillbrambleProcessor& processor)
{
    const auto* preset = factoryPresets::find (key);

    if (preset == nullptr)
        ConsoleApplication::fail ("--preset: there is no preset " + key.quoted ('\'') + "; the presets are "
                                  + factoryPresets::keys());

    factoryPresets::load (processor, *preset);
}
} // namespace

juce::StringArray ParameterOptions::names (juce::StringArray names)
{
    names.add ("state");
    names.add ("preset");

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

    // Each is a whole state: one would replace the other.
    if (commandLine.has ("state") && commandLine.has ("preset"))
        ConsoleApplication::fail ("--state and --preset each give every parameter: give one of them");

    if (commandLine.has ("preset"))
        loadPreset (commandLine.text ("preset"), processor);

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

    // Until the caller commits, the content sits in the temporary file, which the destructor
    // removes if the pointer is dropped.
    auto output = std::make_unique<OutputFile> (commandLine.optionFile (option));
    output->write (block);
    return output;
}
