#include "plugin/XmlParserGuard.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/StateBlocks.h"
#include "tests/support/XmlDepth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

using stateblocks::repeated;

namespace
{
constexpr int limit = XmlParserGuard::maximumDepth;

bool isSafe (const std::string& text)
{
    return XmlParserGuard::isSafeToParse (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
}
} // namespace

// Each way of writing a document whose elements with content nest `levels` deep,
// including markup that a walk blind to the parser's rules would miscount.
TEST (XmlParserGuard, AcceptsNestingUpToItsLimitAndNoDeeper)
{
    // clang-format off
    struct Case { const char* name; std::function<std::string (int levels)> text; };
    const Case cases[] {
        { "plain", [] (int n) { return repeated ("<a>", n) + repeated ("</a>", n); } },
        { "close tags in values", [] (int n) { return repeated ("<a v=\"</a>\" w='/>'>", n) + repeated ("</a>", n); } },
        { "close tags in comments and CDATA", [] (int n) { return repeated ("<a><!-- </a> --><![CDATA[</a>]]>", n) + repeated ("</a>", n); } },
        { "empty-element marks in text", [] (int n) { return repeated ("<a>/>", n) + repeated ("</a>", n); } },
        { "a quote after an unquoted value", [] (int n) {
              return "<r>" + repeated ("<b x=y \"<a>", n - 1) + repeated ("</a>", n - 1) + "</r>"; } },
        { "processing instructions and entities", [] (int n) {
              return "<?xml version=\"1.0\"?>" + repeated ("<a>&amp;&#60;<?p </a>?>", n) + repeated ("</a>", n); } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (isSafe (c.text (limit + 1)));

        const auto deepest = c.text (limit);
        ASSERT_TRUE (isSafe (deepest));

        const auto xml = juce::parseXML (juce::String::fromUTF8 (deepest.data(), static_cast<int> (deepest.size())));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (depthOf (*xml), limit);
    }
}

// The parser reads an entity whose name starts with a tag as elements, at the depth
// where it stands.
// However the attributes are written, an element may carry the limit and no more.
TEST (XmlParserGuard, AcceptsAttributesUpToItsLimitAndNoMore)
{
    const auto element = [] (int attributes, const char* separator) {
        std::ostringstream text;
        text << "<Parameters><PARAM";
        for (int i = 0; i < attributes; ++i)
            text << separator << 'a' << i << "='" << i << '\'';
        text << "/></Parameters>";
        return text.str();
    };

    for (const auto* separator : { " ", "\n\t", " <!-- c --> " })
    {
        SCOPED_TRACE (separator);
        EXPECT_TRUE (isSafe (element (XmlParserGuard::maximumAttributes, separator)));
        EXPECT_FALSE (isSafe (element (XmlParserGuard::maximumAttributes + 1, separator)));
    }

    // The limit is each element's: many elements may carry it.
    EXPECT_TRUE (isSafe ("<r>" + repeated (element (XmlParserGuard::maximumAttributes, " "), 200) + "</r>"));
}

TEST (XmlParserGuard, CountsElementsReadFromAnEntity)
{
    EXPECT_TRUE (isSafe ("<r>&" + repeated ("<a>", limit - 1) + ";</r>"));
    EXPECT_FALSE (isSafe ("<r>&" + repeated ("<a>", limit) + ";</r>"));
    EXPECT_FALSE (isSafe (repeated ("<a>", limit - 1) + "&" + repeated ("<b>", 2) + ";"));
}

TEST (XmlParserGuard, RefusesTextsThatTheParserCannotReadSafely)
{
    // clang-format off
    struct Case { const char* text; bool safe; };
    const Case cases[] {
        { "", true },
        { "<a b=\"1\"/>", true },
        { "<!DOCTYPE a><a/>", false },
        { "<?xml version=\"1.0\"?> <!-- c --> <!DOCTYPE a [<!ENTITY e \"&&e;\">]><a>&e;</a>", false },
        { "<a b=\"<!DOCTYPE a>\"/>", true },
        { "<a>&#x41;&#X42;&#67;</a>", true },
        { "<a>&#x", false },
        { "<a>&#x4142", false },
        { "<a>&#x123456789", true },
        { "<a>&#12", true },
        { "<a b=\"&#x41", false },
        { "<a>&<b>&#x41;</a>", false },
        { "<a>&<b>&#65;</a>", true },
        { "<a/>&#x", true },
        { "<a><?p?>x</a>", false },
        { "<a> <!-- c --> <?p?>&amp;</a>", false },
        { "<a>x<?p?></a>", true },
        { "<a> <?p?><b/></a>", true },
    };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_EQ (isSafe (c.text), c.safe) << c.text;
}

// The parser would look for the end again at every open element, or at every
// reference after it, through the rest of the text.
TEST (XmlParserGuard, RefusesMarkupWhoseEndNeverComes)
{
    // clang-format off
    struct Case { const char* name; std::string text; bool safe; };
    const Case cases[] {
        { "a close tag", "<a><b></b", false },
        { "a close tag, nested", repeated ("<a>", 200) + "</a" + std::string (1000, 'x'), false },
        { "the root's close tag", "<a></a", false },
        { "a comment in content", "<a><!-- c", false },
        { "a comment in text", "<a>text<!-- c", false },
        { "a processing instruction in content", "<a> <?p", false },
        { "a processing instruction among attributes", "<a b='1' <?p/>", false },
        { "a comment before the root", "<!-- c <a/>", false },
        { "a reference in text", "<a>&amp</a>", false },
        { "a reference in a value", "<a b=\"&\"/>", false },
        { "each ended", "<a b='&amp;' <?p?>><!-- c --><?p?><b></b >&lt;</a>", true },
    };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_EQ (isSafe (c.text), c.safe) << c.name;
}

namespace
{
// A document with `count` different names, written in one of the ways below.
using NamedDocument = std::function<std::string (int count)>;

std::string numbered (const std::string& before, int first, int last, const std::function<std::string (int)>& unit, const std::string& after)
{
    std::string text = before;
    for (int i = first; i < last; ++i)
        text += unit (i);
    return text + after;
}
} // namespace

// Element and attribute names share the limit, compared byte for byte as the
// framework's pool compares them; a name given again is the same name.
TEST (XmlParserGuard, AcceptsDifferentNamesUpToItsLimitAndNoMore)
{
    const auto element = [] (int i) { return "<e" + std::to_string (i) + "/>"; };

    // clang-format off
    struct Case { const char* name; NamedDocument text; };
    const Case cases[] {
        { "elements", [&] (int n) { return numbered ("<r>", 1, n, element, "</r>"); } },
        { "attributes, 60 to an element", [] (int n) {
              std::string text = "<r>";
              for (int first = 2; first < n; first += 60)
                  text += numbered ("<x", first, std::min (first + 60, n), [] (int i) { return " a" + std::to_string (i) + "='1'"; }, "/>");
              return text + "</r>"; } },
        // <n1 n2='1'/><n3 n4='1'/>…: an element's name, then its attribute's.
        { "elements and attributes", [] (int n) {
              return numbered ("<r>", 1, n, [] (int i) { return i % 2 ? "<n" + std::to_string (i) : " n" + std::to_string (i) + "='1'/>"; },
                               n % 2 ? "</r>" : "/></r>"); } },
        { "letters in either case", [] (int n) {
              return numbered ("<r>", 1, n, [] (int i) { return std::string (i % 2 ? "<e" : "<E") + std::to_string (i / 2) + "/>"; }, "</r>"); } },
        { "each name given twice", [] (int n) {
              return numbered ("<r>", 1, n, [] (int i) { const auto e = "e" + std::to_string (i); return "<" + e + "/><" + e + " " + e + "='1'/>"; }, "</r>"); } },
        { "elements read from an entity", [&] (int n) { return numbered ("<r>&", 1, n, element, ";</r>"); } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto limit = c.text (XmlParserGuard::maximumNames);
        ASSERT_TRUE (isSafe (limit));
        EXPECT_FALSE (isSafe (c.text (XmlParserGuard::maximumNames + 1)));
    }
}

namespace
{
// A piece of a value, and the bytes that its references and stretches of text add
// to the value in turn; each addition copies the value so far.
struct ValueUnit
{
    const char* text;
    std::vector<size_t> additions;
};

std::string documentWithValue (const ValueUnit& unit, int units)
{
    return "<r v=\"" + repeated (unit.text, units) + "\"/>";
}

juce::uint64 allowanceFor (size_t textBytes)
{
    return XmlParserGuard::valueCopyingAllowance + XmlParserGuard::valueCopyingPerByte * textBytes;
}

// The most units whose copying stays within the allowance of their document.
int unitsWithinAllowance (const ValueUnit& unit)
{
    juce::uint64 length = 0, copying = 0;

    for (int units = 0;; ++units)
    {
        auto nextLength = length, nextCopying = copying;
        for (const auto added : unit.additions)
            if (added > 0)
            {
                nextCopying += nextLength;
                nextLength += added;
            }

        if (nextCopying > allowanceFor (documentWithValue (unit, 0).size() + std::strlen (unit.text) * static_cast<size_t> (units + 1)))
            return units;

        length = nextLength;
        copying = nextCopying;
    }
}
} // namespace

// Up to the allowance and no further, whatever the references and text are; the
// allowance grows with the text.
TEST (XmlParserGuard, AcceptsValuesWhoseReadingCopiesNoMoreThanItsAllowance)
{
    // clang-format off
    const ValueUnit units[] {
        { "&amp;", { 1 } },
        { "&#233;", { 2 } },
        { "ab&#x20AC;", { 2, 3 } },
        { "&#128512;x", { 4, 1 } },
        { "&#0;&lt;", { 0, 1 } },
        { "&e;&QUOT;", { 1, 1 } },
    };
    // clang-format on

    for (const auto& unit : units)
    {
        SCOPED_TRACE (unit.text);
        const auto one = juce::parseXML (documentWithValue (unit, 1));
        ASSERT_NE (one, nullptr);
        ASSERT_EQ (one->getStringAttribute ("v").getNumBytesAsUTF8(), std::accumulate (unit.additions.begin(), unit.additions.end(), size_t { 0 }));

        const auto most = unitsWithinAllowance (unit);
        EXPECT_TRUE (isSafe (documentWithValue (unit, most)));

        const auto tooMany = documentWithValue (unit, most + 1);
        EXPECT_FALSE (isSafe (tooMany));

        const auto comment = "<!--" + std::string (documentWithValue (unit, most + 1).size() / 8, 'c') + "-->";
        EXPECT_TRUE (isSafe (comment + tooMany));
    }
}

namespace
{
// The guard's verdict on a text in the C locale and in a UTF-8 one, as a
// Standalone and a host that sets the user's locale would run it.
std::pair<bool, bool> verdictsInCAndUtf8 (const std::string& text)
{
    std::pair<bool, bool> verdicts;
    {
        const ScopedLocale c ("C");
        verdicts.first = isSafe (text);
    }
    {
        const ScopedLocale utf8 (ScopedLocale::utf8());
        verdicts.second = isSafe (text);
    }
    return verdicts;
}

bool parsesInLocale (const char* locale, const std::string& text)
{
    const ScopedLocale scoped (locale);
    return juce::parseXML (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()))) != nullptr;
}
} // namespace

// The parser takes a name character, markup whitespace and an entity name's case
// from the locale; a character beyond ASCII there is refused, in every locale.
TEST (XmlParserGuard, DecidesCharactersBeyondAsciiAlikeInEveryLocale)
{
    if (ScopedLocale::utf8() == nullptr)
        GTEST_SKIP() << "no UTF-8 locale on this machine";

    // The parser itself reads a name beyond ASCII in one and not in the other.
    ASSERT_FALSE (parsesInLocale ("C", "<Pr\xc3\xbc"
                                       "fung/>"));
    ASSERT_TRUE (parsesInLocale (ScopedLocale::utf8(), "<Pr\xc3\xbc"
                                                       "fung/>"));

    // clang-format off
    struct Case { const char* name; std::string text; bool safe; };
    const Case cases[] {
        { "in an element's name", "<Pr\xc3\xbc" "fung/>", false },
        { "starting an element's name", "<r>< \xc3\xa9/></r>", false },
        { "in an attribute's name", "<a b\xc3\xa9=\"1\"/>", false },
        { "starting an attribute's name", "<a \xc3\xa9=\"1\"/>", false },
        { "ideographic space between attributes", "<a\xe3\x80\x80" "b=\"1\"/>", false },
        { "ideographic space before the root", "\xe3\x80\x80<a/>", false },
        { "ideographic space before a value", "<a b=\xe3\x80\x80\"1\"/>", false },
        { "a long s in an entity's name", "<a>&apo\xc5\xbf;</a>", false },
        { "first in an entity's name", "<a b=\"&\xc3\xa9;\"/>", false },
        { "in values", "<a b=\"\xc3\xa9&#233;\" c='\xe3\x80\x80'/>", true },
        { "in text", "<a>\xe3\x80\x80\xc3\xa9 text<b/>\xe3\x80\x80</a>", true },
        { "in comments, CDATA and instructions", "<a><!-- \xc3\xa9 --><![CDATA[\xc3\xa9]]><?p \xc3\xa9?></a>", true },
        { "in an entity's name after its first letters", "<a>&x\xc3\xa9;</a>", true },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto [inC, inUtf8] = verdictsInCAndUtf8 (c.text);
        EXPECT_EQ (inC, c.safe);
        EXPECT_EQ (inUtf8, c.safe);
    }
}

#ifdef QUILLBRAMBLE_XML_PARSER_PROBE
namespace
{
enum class Parse
{
    returns,
    harms,
    neverEnds
};

std::ostream& operator<< (std::ostream& out, Parse p)
{
    return out << (p == Parse::returns ? "returns" : p == Parse::harms ? "harms the process"
                                                                       : "never ends");
}

// What the framework's parser, with no guard in front, does with a text: run in a
// process of its own (tests/plugin/XmlParserProbe.cpp), which says "parsed" when the
// parser returns and is ended by AddressSanitizer's report or a signal when it harms.
Parse plainParserOn (const std::string& text, juce::String& output)
{
    const juce::TemporaryFile file;
    EXPECT_TRUE (file.getFile().replaceWithData (text.data(), text.size()));

    juce::ChildProcess probe;
    EXPECT_TRUE (probe.start (juce::StringArray { QUILLBRAMBLE_XML_PARSER_PROBE, file.getFile().getFullPathName() }));

    // A return takes milliseconds, even in the sanitizers' Debug builds.
    if (! probe.waitForProcessToFinish (5000))
    {
        probe.kill();
        return Parse::neverEnds;
    }

    output = probe.readAllProcessOutput();
    return output.contains ("parsed") ? Parse::returns : Parse::harms;
}
} // namespace

// Each kind of harm the guard refuses is still in this version's own parser, and the
// guard lets through what the parser reads safely: on the version it is built with,
// no part of the guard is there for a fault that has gone.
TEST (XmlParserGuard, EachHarmItRefusesIsStillInThisVersionsOwnParser)
{
    // clang-format off
    struct Case { const char* name; std::string text; Parse plain; };
    const Case cases[] {
        { "a saved state", "<Parameters><PARAM id=\"dry_wet\" value=\"1.0\"/></Parameters>", Parse::returns },
        { "nesting at the guard's limit", repeated ("<a>", limit), Parse::returns },
        { "nesting past any stack", repeated ("<a>", 200000), Parse::harms },
        { "an entity that names itself", "<!DOCTYPE a [<!ENTITY e \"&&e;\">]><a>&e;</a>", Parse::harms },
        { "a hexadecimal reference cut off by the end", "<a>&#x", Parse::harms },
        { "a reference to text cut off likewise", "<a>&<b>&#x41;</a>", Parse::harms },
        { "a processing instruction before text", "<a><?p?>x</a>", Parse::neverEnds },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String output;
        EXPECT_EQ (plainParserOn (c.text, output), c.plain) << output;
        EXPECT_EQ (isSafe (c.text), c.plain == Parse::returns);
    }
}
#endif
