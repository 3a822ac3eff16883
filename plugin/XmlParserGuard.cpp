/*
 * Moves a cursor over an XML text without building a tree and tells whether it met one of the
 * harms XmlParserGuard names. isSafeToParse makes one ParserWalk per text. isSafe deals with the
 * header and the document type, then descends from readNextElement through
 * readAttributesAndContent, readChildElements and readChildren, which calls readNextElement again
 * for each nested tag. The methods share input, outOfData and harmed: outOfData ends the loops
 * wherever the text breaks off, while harmed records a refusal, so merely malformed text is
 * accepted.
 */
#include "plugin/XmlParserGuard.h"

#include <cstring>
#include <iterator>

namespace
{
using Pointer = juce::String::CharPointerType;
using juce::CharacterFunctions;
using juce::CharPointer_ASCII;

// The parser's own character classes.
bool isIdentifierChar (juce::juce_wchar c) noexcept
{
    // One bit per character code: c >> 5 picks the word and c & 31 the bit in it, so '/' (47) is
    // looked up in word 1, bit 15.
    static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };

    // Five words of 32 bits cover the codes 0 to 159. The test against 0 keeps a negative code
    // from indexing the table where the character type is signed.
    if (c >= 0 && c < static_cast<juce::juce_wchar> (std::size (legalChars) * 32))
        return (legalChars[c >> 5] & (1u << (c & 31))) != 0;

    return CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

Pointer findEndOfToken (Pointer p) noexcept
{
    // The table's first word is 0, so the terminating zero is no identifier character and the loop
    // cannot run past the text.
    while (isIdentifierChar (*p))
        ++p;

    return p;
}

// The parser's walk step by step, building nothing: the member functions follow
// XmlDocument's own part by part, most under their names, so that the input moves
// exactly as the parser's would. It stops at the first harm, as if the text ended there.
class ParserWalk
{
public:
    // Keeps a pointer into the text, not a copy, so the text must outlive the walk.
    explicit ParserWalk (Pointer text) : input (text) {}

    bool isSafe()
    {
        // An empty text, or a header without its end, leaves nothing more to walk and counts as
        // harmless.
        if (input.isEmpty() || ! parseHeader())
            return true;

        if (CharacterFunctions::compareUpTo (input, CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
            return false;

        // Walks the root element and all it holds. The result is dropped because a missing or
        // broken root is no harm, and what follows the root is not looked at.
        readNextElement();
        return ! harmed;
    }

private:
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

    // Loops because white space, comments and processing instructions may follow one another in
    // any order. Reaching the end of the text, or an opening that is never closed, sets outOfData.
    void skipNextWhiteSpace()
    {
        for (;;)
        {
            input.incrementToEndOfWhitespace();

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
    // out of data, and false, when `closing` never comes.
    bool skipPast (int openingLength, const char* closing)
    {
        // The opening goes first so that its own dashes cannot serve as the closing: in "<!-->"
        // only ">" is left to search. In "<!--a-->" the closing is found at 1, and 1 + 3
        // characters lead past it.
        input += openingLength;
        const auto found = input.indexOf (CharPointer_ASCII (closing));

        if (found < 0)
        {
            outOfData = true;
            return false;
        }

        input += found + static_cast<int> (std::strlen (closing));
        return true;
    }

    // Expects input on the opening quote and ends past the matching one; the other kind of quote
    // is ordinary text in between. An entity's text is dropped here, so a tag in it is not read as
    // an element.
    void readQuotedString()
    {
        const auto quote = readNextChar();

        while (! outOfData)
        {
            const auto c = readNextChar();

            if (c == quote)
                break;

            // Back onto c, since readEntity expects input on the '&' and the inner loop has to see
            // each character itself.
            --input;

            if (c == '&')
            {
                readEntity();
            }
            else
            {
                for (;;)
                {
                    const auto character = *input;

                    if (character == quote)
                    {
                        ++input;
                        return;
                    }

                    if (character == '&')
                        break;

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

    // True where the parser returns an element.
    bool readNextElement()
    {
        skipNextWhiteSpace();

        if (outOfData || *input != '<')
            return false;

        ++input;
        auto endOfToken = findEndOfToken (input);

        if (endOfToken == input)
        {
            // White space may stand between '<' and the name, so "< a>" is walked like "<a>".
            skipNextWhiteSpace();
            endOfToken = findEndOfToken (input);

            if (endOfToken == input)
                return false;
        }

        input = endOfToken;
        readAttributesAndContent();
        // Also true after a tag that broke off or a call to stop(); the caller learns of those
        // from input and outOfData.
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

            if (! isIdentifierChar (c))
                return;

            // Tested before the name is read: 64 attributes pass, and the start of a 65th ends the
            // walk.
            if (attributes == XmlParserGuard::maximumAttributes)
            {
                stop();
                return;
            }

            input = findEndOfToken (input);
            skipNextWhiteSpace();

            if (readNextChar() != '=')
                return;

            skipNextWhiteSpace();

            if (*input != '"' && *input != '\'')
                return;

            readQuotedString();
        }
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
            // White space in front of text belongs to the text, so the position is kept to go back
            // to.
            const auto preWhitespaceInput = input;
            skipNextWhiteSpace();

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
                // The closing name is not compared, so "</b>" also ends an element a. Without a
                // '>' input stays on the tag, and the surrounding levels end on it too.
                const auto closeTag = input.indexOf (static_cast<juce::juce_wchar> ('>'));

                if (closeTag >= 0)
                    input += closeTag + 1;

                return;
            }
            else if (input[1] == '!' && CharacterFunctions::compareUpTo (input + 2, CharPointer_ASCII ("[CDATA["), 7) == 0)
            {
                // Past the nine characters of "<![CDATA["; up to "]]>" neither '<' nor '&' has a
                // meaning.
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
                // Any other '<' is left for readChildren to tell a closing tag, character data and
                // a child element apart.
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

            // readEntity has moved input past the entity before readElementsOfEntity saves it, so
            // the walk resumes behind the entity.
            if (c == '&')
                readElementsOfEntity (readEntity());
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

    // What the parser takes as the entity's text, as far as it matters here: with no
    // document type declaration an unknown entity stands for its own name, and every
    // other one is a single character.
    juce::String readEntity()
    {
        ++input;

        // The semicolon is part of each name, so "&ampx;" is not taken for "&amp;". Case is
        // ignored.
        for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const auto length = static_cast<int> (std::strlen (name));

            if (input.compareIgnoreCaseUpTo (CharPointer_ASCII (name), length) == 0)
            {
                input += length;
                return {};
            }
        }

        if (*input == '#')
        {
            ++input;
            readCharacterReference();
            return {};
        }

        // Searches the whole rest of the text: in "& b; c" the name is " b" and the walk goes on
        // at " c".
        const auto closingSemiColon = input.indexOf (static_cast<juce::juce_wchar> (';'));

        if (closingSemiColon < 0)
        {
            outOfData = true;
            return {};
        }

        const juce::String name (input, static_cast<size_t> (closingSemiColon));
        input += closingSemiColon + 1;
        return name;
    }

    void readCharacterReference()
    {
        if (*input == 'x' || *input == 'X')
        {
            ++input;
            int numChars = 0;

            while (input[0] != ';')
            {
                // At most eight digits are taken; a ninth ends the loop like any character that is
                // no digit.
                if (CharacterFunctions::getHexDigitValue (input[0]) < 0 || ++numChars > 8)
                    break;

                ++input;
            }

            // The parser steps over whatever ended the digits, here the end of its text.
            if (input.isEmpty())
                stop();
            else
                ++input;
        }
        else if (input[0] >= '0' && input[0] <= '9')
        {
            int numChars = 0;

            // Only the first character had to be a digit. The loop runs to the semicolon or a 13th
            // character and steps over it, but stays on the zero when the text ends first.
            for (;;)
            {
                const auto firstChar = input[0];

                if (firstChar == 0)
                    return;

                if (firstChar == ';' || ++numChars > 12)
                    break;

                ++input;
            }

            ++input;
        }
    }

    // Points into the text, into an entity's text during readElementsOfEntity, or to an empty
    // literal after stop().
    Pointer input;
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
