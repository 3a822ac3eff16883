#pragma once

#include "tools/CommandLine.h"

#include <memory>

class OutputFile;
class QuillbrambleProcessor;

// A processor's settings as options: "--ID VALUE" for each parameter of the table, in
// plain units and checked against the parameter's range, "--state FILE" for a saved
// state block and "--preset NAME" for a factory preset. The state or the preset is
// loaded first, so values given beside it win.
class ParameterOptions
{
public:
    // These options' names, after a command's own.
    static juce::StringArray names (juce::StringArray commandOptions);

    // One line per parameter for the help text: option, name and range.
    static juce::String describe();

    static void apply (const CommandLine&, QuillbrambleProcessor&);

    // The processor's state block written for the option's file, if the option is
    // given, for the caller to commit together with the rest of its output.
    static std::unique_ptr<OutputFile> writeState (const CommandLine&, const juce::String& option,
                                                   QuillbrambleProcessor&);
};
