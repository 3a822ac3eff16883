#include "plugin/XmlParserGuard.h"

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace
{
using Pointer = juce::String::CharPointerType;
using juce::CharacterFunctions;
using juce::CharPointer_ASCII;

bool isAscii (juce::juce_wchar c) noexcept
{
    return c >= 0 && c < 128;
}

// The C locale's whitespace, which every locale has as whitespace.
bool isAsciiWhitespace (juce::juce_wchar c) noexcept
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// The parser's own table of the name characters, which decides each ASCII one.
bool isAsciiNameCharacter (juce::juce_wchar c) noexcept
{
    static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe };
    return (legalChars[c >> 5] & (1u << (c & 31))) != 0;
}

juce::juce_wchar asciiUpperCase (juce::juce_wchar c) noexcept
{
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

std::string_view bytesBetween (Pointer start, Pointer end) noexcept
{
    return { start.getAddress(), static_cast<size_t> (end.getAddress() - start.getAddress()) };
}

// The different names of a text's elements and attributes, byte for byte, as the
// framework's pool tells them apart.
class NameCount
{
public:
    // False for a name that would be one more than the limit.
    bool add (std::string_view name)
    {
        if (names.find (name) != names.end())
            return true;

        if (static_cast<int> (names.size()) == XmlParserGuard::maximumNames)
            return false;

        names.emplace (name);
        return true;
    }

private:
    struct Hash
    {
        using is_transparent = void;

        size_t operator() (std::string_view name) const noexcept { return std::hash<std::string_view>() (name); }
    };

    std::unordered_set<std::string, Hash, std::equal_to<>> names;
};

// The parser's walk step by step, building nothing: the member functions follow
// XmlDocument's own part by part, most under their names, so that the input moves
// exactly as the parser's would. It stops at the first harm, as if the text ended there.
class ParserWalk
{
public:
    explicit ParserWalk (Pointer textToWalk) : text (textToWalk), input (textToWalk) {}

    bool isSafe()
    {
        if (input.isEmpty() || ! parseHeader())
            return ! harmed;

        if (CharacterFunctions::compareUpTo (input, CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
            return false;

        readNextElement();
        return ! harmed;
    }

private:
    // Where whitespace is skipped: in the markup, where what comes next depends on it,
    // or before an element's content, where the parser reads what it does not skip
    // as text, to the same elements.
    enum class Place
    {
        markup,
        content
    };

    // What the parser adds to a value for an entity, and the text in which it looks
    // for elements: that of an unknown entity, which stands for its own name when
    // there is no document type declaration.
    struct Entity
    {
        juce::String text;
        size_t bytes = 0;
    };

    // Ends the walk from any depth: with outOfData set and an empty input, each caller finds
    // nothing more to read and returns. The literal outlives the walk, so input stays valid.
    void stop()
    {
        harmed = true;
        outOfData = true;
        input = Pointer ("");
    }

    juce::juce_wchar readNextChar()
    {
        const auto c = input.getAndAdvance();

        if (c == 0)
        {
            outOfData = true;
            // Back onto the terminating zero, so that a further read meets it again instead of
            // going beyond it.
            --input;
        }

        return c;
    }

    // The parser asks the locale about a character beyond ASCII.
    bool isNameCharacter (juce::juce_wchar c)
    {
        if (isAscii (c))
            return isAsciiNameCharacter (c);

        stop();
        return false;
    }

    Pointer findEndOfName (Pointer p)
    {
        while (isNameCharacter (*p))
            ++p;

        return p;
    }

    void addName (std::string_view name)
    {
        if (! names.add (name))
            stop();
    }

    bool parseHeader()
    {
        skipNextWhiteSpace();

        if (CharacterFunctions::compareUpTo (input, CharPointer_ASCII ("<?xml"), 5) == 0)
        {
            const auto headerEnd = CharacterFunctions::find (input, CharPointer_ASCII ("?>"));

            if (headerEnd.isEmpty())
                return false;

            input = headerEnd + 2;
            skipNextWhiteSpace();
        }

        return true;
    }

    void skipNextWhiteSpace (Place place = Place::markup)
    {
        for (;;)
        {
            while (isAsciiWhitespace (*input))
                ++input;

            if (input.isEmpty())
            {
                outOfData = true;
                break;
            }

            if (*input == '<')
            {
                if (isAtComment())
                {
                    if (! skipPast (4, "-->"))
                        break;

                    continue;
                }

                if (input[1] == '?')
                {
                    if (! skipPast (2, "?>"))
                        break;

                    continue;
                }
            }

            // The parser asks the locale whether a character beyond ASCII is whitespace.
            if (place == Place::markup && ! isAscii (*input))
                stop();

            break;
        }
    }

    // The caller has already seen the '<'. Each test runs only if the one before it matched, so a
    // text that ends early is not read past its zero.
    bool isAtComment() const
    {
        return input[1] == '!' && input[2] == '-' && input[3] == '-';
    }

    // Steps over the `openingLength` characters of an opening and on past `closing`;
    // stops, and false, when `closing` never comes.
    bool skipPast (int openingLength, const char* closing)
    {
        input += openingLength;
        const auto found = input.indexOf (CharPointer_ASCII (closing));

        if (found < 0)
        {
            stop();
            return false;
        }

        input += found + static_cast<int> (std::strlen (closing));
        return true;
    }

    void readQuotedString()
    {
        const auto quote = readNextChar();
        juce::uint64 valueBytes = 0;

        while (! outOfData)
        {
            const auto c = readNextChar();

            if (c == quote)
                break;

            --input;

            if (c == '&')
            {
                addToValue (valueBytes, readEntity().bytes);
            }
            else
            {
                const auto start = input;

                for (;;)
                {
                    const auto character = *input;

                    if (character == quote)
                    {
                        const auto text = bytesBetween (start, input);
                        ++input;
                        addToValue (valueBytes, text.size());
                        return;
                    }

                    if (character == '&')
                    {
                        addToValue (valueBytes, bytesBetween (start, input).size());
                        break;
                    }

                    if (character == 0)
                    {
                        outOfData = true;
                        break;
                    }

                    ++input;
                }
            }
        }
    }

    // An addition to an empty value costs nothing: the string takes the other's text.
    void addToValue (juce::uint64& valueBytes, size_t addedBytes)
    {
        if (addedBytes == 0)
            return;

        valueCopying += valueBytes;
        valueBytes += addedBytes;

        if (valueCopying > XmlParserGuard::valueCopyingAllowance && valueCopying > copyingAllowed())
            stop();
    }

    // Measured only for the texts that need it: most copy less than the fixed part.
    juce::uint64 copyingAllowed()
    {
        if (textBytes == 0)
            textBytes = text.sizeInBytes() - 1;

        return XmlParserGuard::valueCopyingAllowance + XmlParserGuard::valueCopyingPerByte * textBytes;
    }

    // True where the parser returns an element.
    bool readNextElement()
    {
        skipNextWhiteSpace();

        if (outOfData || *input != '<')
            return false;

        ++input;
        auto endOfToken = findEndOfName (input);

        if (endOfToken == input && ! harmed)
        {
            skipNextWhiteSpace();
            endOfToken = findEndOfName (input);
        }

        if (harmed || endOfToken == input)
            return false;

        addName (bytesBetween (input, endOfToken));

        if (! harmed)
            input = endOfToken;

        readAttributesAndContent();
        return true;
    }

    void readAttributesAndContent()
    {
        for (int attributes = 0;; ++attributes)
        {
            skipNextWhiteSpace();
            const auto c = *input;

            if (c == '/' && input[1] == '>')
            {
                input += 2;
                return;
            }

            if (c == '>')
            {
                ++input;
                readChildElements();
                return;
            }

            if (! isNameCharacter (c))
                return;

            if (attributes == XmlParserGuard::maximumAttributes)
            {
                stop();
                return;
            }

            if (! readAttributeName())
                return;

            skipNextWhiteSpace();

            if (readNextChar() != '=')
                return;

            skipNextWhiteSpace();

            if (*input != '"' && *input != '\'')
                return;

            readQuotedString();
        }
    }

    bool readAttributeName()
    {
        const auto end = findEndOfName (input);

        if (! harmed)
            addName (bytesBetween (input, end));

        if (! harmed)
            input = end;

        return ! harmed;
    }

    // Counts the elements now open. The 257th level is refused before its children are read, and
    // the count drops again on the way out, so siblings do not add up. An element closed by "/>"
    // never gets here.
    void readChildElements()
    {
        if (++depth > XmlParserGuard::maximumDepth)
            stop();
        else
            readChildren();

        --depth;
    }

    void readChildren()
    {
        for (;;)
        {
            const auto preWhitespaceInput = input;
            skipNextWhiteSpace (Place::content);

            if (outOfData)
                return;

            if (*input != '<')
            {
                input = preWhitespaceInput;

                if (! readCharacterBlock())
                    return;

                // Back where it started: the parser skips a processing instruction in
                // front of text, steps back over it to read the text, and does so again
                // without end.
                if (input == preWhitespaceInput)
                {
                    stop();
                    return;
                }
            }
            else if (input[1] == '/')
            {
                const auto closeTag = input.indexOf (static_cast<juce::juce_wchar> ('>'));

                if (closeTag < 0)
                    stop();
                else
                    input += closeTag + 1;

                return;
            }
            else if (input[1] == '!' && CharacterFunctions::compareUpTo (input + 2, CharPointer_ASCII ("[CDATA["), 7) == 0)
            {
                input += 9;
                skipCharacterData();
            }
            else if (! readNextElement())
            {
                return;
            }
        }
    }

    void skipCharacterData()
    {
        for (;;)
        {
            const auto c0 = *input;

            if (c0 == 0)
            {
                outOfData = true;
                return;
            }

            if (c0 == ']' && input[1] == ']' && input[2] == '>')
            {
                input += 3;
                return;
            }

            ++input;
        }
    }

    // False where the parser leaves readChildElements from inside its text loop.
    bool readCharacterBlock()
    {
        for (;;)
        {
            const auto c = *input;

            if (c == '<')
            {
                if (! isAtComment())
                    return true;

                if (! skipPast (4, "-->"))
                    return false;

                continue;
            }

            if (c == 0)
            {
                outOfData = true;
                return false;
            }

            if (c == '&')
                readElementsOfEntity (readEntity().text);
            else if (! skipText())
                return false;
        }
    }

    // Leaves input on the '<' or '&' that ended the text, which readCharacterBlock then handles.
    bool skipText()
    {
        for (;; ++input)
        {
            auto nextChar = *input;

            if (nextChar == '\r')
            {
                nextChar = '\n';

                if (input[1] == '\n')
                    continue;
            }

            if (nextChar == '<' || nextChar == '&')
                return true;

            if (nextChar == 0)
            {
                outOfData = true;
                return false;
            }
        }
    }

    // The parser reads an entity whose text starts with a tag as elements, from a
    // copy of that text, at the depth of the surrounding children.
    void readElementsOfEntity (const juce::String& entity)
    {
        // "&<b/>;" yields the text "<b/>", which is walked as an element b; a lone "<" is not.
        if (! entity.startsWithChar ('<') || entity[1] == 0)
            return;

        const auto oldInput = input;
        const auto oldOutOfData = outOfData;

        // Points into the entity's own text, which the caller's temporary keeps alive until this
        // method returns.
        input = entity.getCharPointer();
        outOfData = false;

        while (readNextElement())
        {
        }

        // Going back to the old position would undo stop() and let the walk go on.
        if (harmed)
            return;

        input = oldInput;
        outOfData = oldOutOfData;
    }

    Entity readEntity()
    {
        ++input;

        for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (isAtEntityName (name))
            {
                input += static_cast<int> (std::strlen (name));
                return { {}, 1 };
            }

            if (harmed)
                return {};
        }

        if (*input == '#')
        {
            ++input;
            return { {}, readCharacterReference() };
        }

        const auto closingSemiColon = input.indexOf (static_cast<juce::juce_wchar> (';'));

        if (closingSemiColon < 0)
        {
            stop();
            return {};
        }

        juce::String name (input, static_cast<size_t> (closingSemiColon));
        input += closingSemiColon + 1;
        const auto bytes = name.getNumBytesAsUTF8();
        return { std::move (name), bytes };
    }

    // The parser compares ignoring case as the locale has it, which takes some letters
    // beyond ASCII to ASCII ones (the long s to S).
    bool isAtEntityName (const char* name)
    {
        auto p = input;

        for (; *name != 0; ++name, ++p)
        {
            const auto c = *p;

            if (! isAscii (c))
            {
                stop();
                return false;
            }

            if (asciiUpperCase (c) != asciiUpperCase (*name))
                return false;
        }

        return true;
    }

    // The bytes of the character the parser adds: none for a zero, an ampersand for
    // a reference that is neither hexadecimal nor decimal.
    size_t readCharacterReference()
    {
        juce::int64 code = 0;

        if (*input == 'x' || *input == 'X')
        {
            ++input;
            int numChars = 0;

            while (input[0] != ';')
            {
                const auto digit = CharacterFunctions::getHexDigitValue (input[0]);

                if (digit < 0 || ++numChars > 8)
                    break;

                code = (code << 4) | digit;
                ++input;
            }

            // The parser steps over whatever ended the digits, here the end of its text.
            if (input.isEmpty())
            {
                stop();
                return 0;
            }

            ++input;
        }
        else if (input[0] >= '0' && input[0] <= '9')
        {
            int numChars = 0;

            for (;;)
            {
                const auto firstChar = input[0];

                if (firstChar == 0)
                    return 0;

                if (firstChar == ';' || ++numChars > 12)
                    break;

                code = code * 10 + (firstChar - '0');
                ++input;
            }

            ++input;
        }
        else
        {
            return 1;
        }

        const auto character = static_cast<juce::juce_wchar> (code);
        return character == 0 ? 0 : juce::CharPointer_UTF8::getBytesRequiredFor (character);
    }

    const Pointer text;
    Pointer input;
    juce::uint64 valueCopying = 0;
    juce::uint64 textBytes = 0;
    NameCount names;
    bool outOfData = false;
    // Once set, it is never cleared, unlike outOfData, which readElementsOfEntity resets and
    // restores.
    bool harmed = false;
    int depth = 0;
};
} // namespace

bool XmlParserGuard::isSafeToParse (const juce::String& text)
{
    return ParserWalk (text.getCharPointer()).isSafe();
}
