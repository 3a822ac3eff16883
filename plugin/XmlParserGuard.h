#pragma once

#include <juce_core/juce_core.h>

// Whether the framework's XML parser (XmlDocument, which reads alike in JUCE 7.0.5
// and 8.0.12) can read a text without harming the host, in time in proportion to
// the text, and alike in every process. Checked against those two versions, whose own
// parser a test runs on each kind of text refused here for harm; configuring against
// any other version prints a notice to check it again. It walks the text as that
// parser does and refuses:
// - elements nested deeper than maximumDepth: the parser and the tree code after it
//   recurse once per level, and a host thread's stack may be as small as 512 KB;
// - an element with more than maximumAttributes attributes: the framework finds an
//   element's attribute by walking its list, and a tree's property by searching its
//   set, so that reading n of them costs n squared (100 000 took 88 s);
// - more than maximumNames different element and attribute names: each becomes one
//   of the framework's pooled identifiers, kept in one sorted array, into which each
//   new name is inserted, moving the names after it;
// - attribute values whose reading copies more than the values' allowance (see
//   valueCopyingAllowance);
// - a comment, processing instruction, close tag or reference whose end never comes:
//   the parser looks for that end through the rest of the text again at every open
//   element, or at every reference that follows;
// - a document type declaration: the parser expands its entities recursively, with
//   no end for an entity that names itself;
// - a hexadecimal character reference cut off by the end of the text, where the
//   parser steps over the text's terminating zero;
// - a processing instruction followed by text inside an element, which the parser
//   reads again and again without end;
// - a character beyond ASCII where the parser asks the process's locale about it:
//   whether it is a letter or digit in a name, whether it is whitespace in the markup
//   outside an element's content, what its upper case is in an entity's name. The C
//   locale says no letter and no whitespace, a UTF-8 locale says many, so the same
//   block would be read in one process and refused in another; the plug-in writes
//   its names in ASCII, and the framework writes every character beyond ASCII in a
//   value or text as a reference.
// Text that is not valid UTF-8 must be refused before it becomes a juce::String.
class XmlParserGuard
{
public:
    // About 300 bytes of stack per level in an optimised build: 256 levels take
    // under 100 KB. A saved state nests two levels.
    static constexpr int maximumDepth = 256;

    // A saved state's elements have two. With 64, an element costs at most some 4 000
    // steps, and a block's restore stays in proportion to its size.
    static constexpr int maximumAttributes = 64;

    // A saved state has four (Parameters, PARAM, id, value). Inserting 1024 costs
    // the pool some 0.4 ms.
    static constexpr int maximumNames = 1024;

    // The parser adds each reference and each stretch of text between them to the
    // value's juce::String, which finds its own end and, grown only to the size asked,
    // copies itself: each addition costs the bytes of the value so far. Summed over a
    // text's values, those bytes may reach valueCopyingAllowance and
    // valueCopyingPerByte times the text's bytes: a value of 8 000 characters beyond
    // ASCII (references, as the framework writes them) alone in a block, or of 350 in
    // each of any number of values. The first reads in 1.6 ms (0.1 ms written raw),
    // the second in 21 ms per MB (9 ms).
    static constexpr juce::uint64 valueCopyingAllowance = juce::uint64 { 1 } << 26;
    static constexpr juce::uint64 valueCopyingPerByte = 64;

    static bool isSafeToParse (const juce::String& text);
};
