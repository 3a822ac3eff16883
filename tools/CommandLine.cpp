#include "tools/CommandLine.h"

#include <charconv>
#include <limits>
#include <string>
#include <type_traits>

#include <locale.h>
#include <stdlib.h>

namespace
{
using juce::ConsoleApplication;

// Relative paths are taken from the working folder, as the shell gave them.
juce::File resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Made once: numbers are written with a point whatever LC_NUMERIC the process runs in.
locale_t cLocale()
{
    static const auto locale = ::newlocale (LC_ALL_MASK, "C", nullptr);
    return locale;
}

// A number too large or too small for the type, written correctly, as the nearest
// value the type has: zero, a denormal or an infinity for a float, the largest or
// smallest whole number for an integer. The range check then judges it.
template <typename Number>
Number nearest (const std::string& utf8)
{
    if constexpr (std::is_same_v<Number, float>)
        return ::strtof_l (utf8.c_str(), nullptr, cLocale());
    else if constexpr (std::is_same_v<Number, double>)
        return ::strtod_l (utf8.c_str(), nullptr, cLocale());
    else
        return utf8.front() == '-' ? std::numeric_limits<Number>::min() : std::numeric_limits<Number>::max();
}

// The whole text as a number of the given type, or a failure naming the option.
template <typename Number>
Number parse (const juce::String& option, const juce::String& text, const char* kind)
{
    const auto utf8 = text.toStdString();
    const auto* end = utf8.data() + utf8.size();
    Number value {};
    const auto result = std::from_chars (utf8.data(), end, value);

    // from_chars stops at the first character it cannot use: 12a leaves the pointer at the a, and
    // 1.5 read as a whole number stops at the point, so both fail. Leading spaces and a plus sign
    // are refused too.
    if (utf8.empty() || result.ptr != end || (result.ec != std::errc() && result.ec != std::errc::result_out_of_range))
        ConsoleApplication::fail ("--" + option + " needs " + kind + ", not '" + text + "'");

    return result.ec == std::errc::result_out_of_range ? nearest<Number> (utf8) : value;
}
} // namespace

CommandLine::CommandLine (const juce::ArgumentList& arguments, const juce::StringArray& optionNames)
{
    // The first argument is the command's own name.
    for (int i = 1; i < arguments.size(); ++i)
    {
        const auto argument = arguments[i].text;

        if (! argument.startsWith ("-"))
        {
            words.add (argument);
            continue;
        }

        const auto name = argument.substring (2).upToFirstOccurrenceOf ("=", false, false);

        // The dashes are tested as well as the name, since substring (2) would also turn -xtail
        // into tail.
        if (! argument.startsWith ("--") || ! optionNames.contains (name))
            ConsoleApplication::fail ("unknown option " + argument.upToFirstOccurrenceOf ("=", false, false));

        // A repeated option keeps its last value. Without an equals sign the next argument is
        // consumed whatever it looks like, so --block --tail 2 gives block the text --tail and
        // leaves 2 as a word.
        if (argument.containsChar ('='))
            options[name] = argument.fromFirstOccurrenceOf ("=", false, false);
        else if (i + 1 < arguments.size())
            options[name] = arguments[++i].text;
        else
            ConsoleApplication::fail ("--" + name + " needs a value");
    }
}

void CommandLine::expectWords (int minimum, int maximum, const juce::String& usage) const
{
    if (words.size() < minimum || words.size() > maximum)
        ConsoleApplication::fail (juce::String (words.size() < minimum ? "missing arguments" : "too many arguments")
                                  + "\nusage: " + usage);
}

int CommandLine::numWords() const
{
    return words.size();
}

// An index past the last word gives an empty string here rather than a failure.
juce::File CommandLine::wordFile (int wordIndex) const
{
    return resolve (words[wordIndex]);
}

bool CommandLine::has (const juce::String& option) const
{
    return options.count (option) > 0;
}

juce::String CommandLine::text (const juce::String& option) const
{
    const auto found = options.find (option);
    return found != options.end() ? found->second : juce::String();
}

juce::File CommandLine::optionFile (const juce::String& option) const
{
    // Catches both an absent option and one written as --name= with nothing after it.
    if (text (option).isEmpty())
        ConsoleApplication::fail ("--" + option + " needs a file name");

    return resolve (text (option));
}

float CommandLine::parsedFloat (const juce::String& option) const
{
    return parse<float> (option, text (option), "a number");
}

double CommandLine::number (const juce::String& option, double minimum, double maximum, double fallback,
                            const juce::String& unit) const
{
    // The fallback is returned as it is, without a range check.
    if (! has (option))
        return fallback;

    const auto value = parse<double> (option, text (option), "a number");

    // Written so that NaN fails too.
    if (! (value >= minimum && value <= maximum))
        failOutOfRange (option, text (option), minimum, maximum, unit);

    return value;
}

int CommandLine::integer (const juce::String& option, int minimum, int maximum, int fallback) const
{
    if (! has (option))
        return fallback;

    // Read as long long so that 3000000000 meets the range check as itself, not as the nearest
    // int.
    const auto value = parse<long long> (option, text (option), "a whole number");

    if (value < minimum || value > maximum)
        failOutOfRange (option, text (option), minimum, maximum);

    return static_cast<int> (value);
}

void CommandLine::failOutOfRange (const juce::String& option, const juce::String& given,
                                  double minimum, double maximum, const juce::String& unit)
{
    ConsoleApplication::fail ("--" + option + " must be between " + format (static_cast<float> (minimum))
                              + " and " + format (static_cast<float> (maximum))
                              + (unit.isEmpty() ? "" : " " + unit) + ", not " + given);
}

juce::String CommandLine::format (float value)
{
    char digits[32];
    // to_chars writes no terminator, so the length comes from result.ptr. The general form drops
    // trailing zeros, and switches to an exponent from 1e+07 up and below 0.0001.
    const auto result = std::to_chars (digits, digits + sizeof (digits), value, std::chars_format::general, 7);
    return juce::String (digits, static_cast<size_t> (result.ptr - digits));
}
