#include "tools/CommandLine.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{
// Locales that write one and a half as "1,5", by the names systems give them.
const char* const decimalCommaLocales[] { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR" };

// LC_NUMERIC in the first of them that is installed, for the scope; where none is, in
// de_DE made from the system's locale sources (Debian's `locales`) into a folder of
// the test's own, as a user's machine would have it.
class DecimalCommaNumbers
{
public:
    DecimalCommaNumbers()
        : previous (std::setlocale (LC_NUMERIC, nullptr))
    {
        for (const auto* name : decimalCommaLocales)
            if (std::setlocale (LC_NUMERIC, name) != nullptr)
                return;

        juce::ChildProcess localedef;
        const auto made = folder.getFile().getChildFile ("de_DE.UTF-8");
        if (folder.getFile().createDirectory()
            && localedef.start (juce::StringArray { "localedef", "-i", "de_DE", "-f", "UTF-8", made.getFullPathName() })
            && localedef.waitForProcessToFinish (60000) && made.isDirectory())
        {
            ::setenv ("LOCPATH", folder.getFile().getFullPathName().toRawUTF8(), 1);
            std::setlocale (LC_NUMERIC, "de_DE.UTF-8");
        }
    }

    ~DecimalCommaNumbers()
    {
        std::setlocale (LC_NUMERIC, previous.c_str());
        ::unsetenv ("LOCPATH");
        folder.getFile().deleteRecursively();
    }

    bool isSet() const
    {
        return std::string (std::localeconv()->decimal_point) == ",";
    }

private:
    std::string previous;
    juce::TemporaryFile folder;
};
} // namespace

// Numbers past a float's or a double's range are read by a second parser, which must
// not take the locale's decimal comma: "1.5e-50" is not 1, nor "2.5e400" two seconds.
TEST (ToolCommandLine, ANumberPastTheTypesRangeIsReadAlikeInADecimalCommaLocale)
{
    const DecimalCommaNumbers numbers;

    if (! numbers.isSet())
    {
        juce::StringArray tried;

        for (const auto* name : decimalCommaLocales)
            tried.add (name);

        GTEST_SKIP() << "no locale with a decimal comma is installed (" << tried.joinIntoString (", ")
                     << "), and localedef could not make de_DE.UTF-8";
    }

    constexpr auto infinity = std::numeric_limits<double>::infinity();

    struct Row
    {
        const char* given;
        bool asFloat;
        double expected;
    };
    const Row rows[] {
        { "1.5e-50", true, 0.0 },
        { "-2.5e60", true, -infinity },
        { "3.5e-400", false, 0.0 },
        { "2.5e400", false, infinity },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.given);
        const CommandLine commandLine (juce::ArgumentList ("quillbramble", { "render", "--value", row.given }), { "value" });
        const auto value = row.asFloat ? commandLine.parsedFloat ("value")
                                       : commandLine.number ("value", -infinity, infinity, 0.0);
        EXPECT_EQ (value, row.expected);
    }
}
