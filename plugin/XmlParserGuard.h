#pragma once

#include <juce_core/juce_core.h>

// Whether the framework's XML parser (XmlDocument, which reads alike in JUCE 7.0.5
// and 8.0.12) can read a text without harming the host. Checked against those two
// versions, whose own parser a test runs on each kind of text refused here;
// configuring against any other version prints a notice to check it again. It walks
// the text as that parser does and refuses:
// - elements nested deeper than maximumDepth: the parser and the tree code after it
//   recurse once per level, and a host thread's stack may be as small as 512 KB;
// - an element with more than maximumAttributes attributes: the framework finds an
//   element's attribute by walking its list, and a tree's property by searching its
//   set, so that reading n of them costs n squared (100 000 took 88 s);
// - a document type declaration: the parser expands its entities recursively, with
//   no end for an entity that names itself;
// - a hexadecimal character reference cut off by the end of the text, where the
//   parser steps over the text's terminating zero;
// - a processing instruction followed by text inside an element, which the parser
//   reads again and again without end.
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

    static bool isSafeToParse (const juce::String& text);
};
