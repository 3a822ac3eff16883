#pragma once

#include <juce_core/juce_core.h>

#include <map>

// What follows a command's name: its words in order, and its options, each written
// "--name VALUE" or "--name=VALUE". Every option takes a value, so a negative number
// after an option is its value, not another option. Errors end the run through
// juce::ConsoleApplication::fail with a message that names the option.
class CommandLine
{
public:
    CommandLine (const juce::ArgumentList& arguments, const juce::StringArray& optionNames);

    // Fails unless there are between minimum and maximum words; usage is shown with it.
    void expectWords (int minimum, int maximum, const juce::String& usage) const;

    int numWords() const;
    juce::File wordFile (int wordIndex) const;

    bool has (const juce::String& option) const;
    juce::File optionFile (const juce::String& option) const;

    // The option's value as a number, or fallback when it is absent. Fails on text
    // that is not a number, and on a number outside minimum..maximum.
    double number (const juce::String& option, double minimum, double maximum, double fallback,
                   const juce::String& unit = {}) const;
    int integer (const juce::String& option, int minimum, int maximum, int fallback) const;

    // The option's value as a float, failing on text that is not a number; the
    // caller checks the range.
    float parsedFloat (const juce::String& option) const;
    juce::String text (const juce::String& option) const;

    static void failOutOfRange (const juce::String& option, const juce::String& given,
                                double minimum, double maximum, const juce::String& unit = {});

    // A float as people write it, to seven digits: 0.3 and 0.0001, not 0.29999998 and 1e-04.
    static juce::String format (float value);

private:
    juce::StringArray words;
    std::map<juce::String, juce::String> options;
};
