#pragma once

#include <cstdint>
#include <string>
#include <vector>

// State blocks put together byte by byte, apart from the plug-in's own code, and the
// malformed and borderline ones that a host may hand back. Plain C++: the fuzzer's
// seed writer uses it too.
namespace stateblocks
{
constexpr std::uint32_t magic = 0x21324356;
const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

// A new processor's document: the defaults of the parameter table, each taken to the
// normalised scale and back (the feedback's 0.3 comes back as the float just below,
// 0.2999999821186066 written as a double).
const std::string freshDocument = declaration
                                  + "<Parameters>"
                                    "<PARAM id=\"buffer_size\" value=\"1.0\"/>"
                                    "<PARAM id=\"dry_wet\" value=\"1.0\"/>"
                                    "<PARAM id=\"feedback\" value=\"0.2999999821186066\"/>"
                                    "<PARAM id=\"head_ratio\" value=\"1.0\"/>"
                                    "<PARAM id=\"nb_head\" value=\"1.0\"/>"
                                    "<PARAM id=\"read_offset\" value=\"0.0\"/>"
                                    "<PARAM id=\"read_speed\" value=\"1.0\"/>"
                                    "</Parameters>";

inline std::string littleEndian (std::uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char> ((value >> (8 * i)) & 0xff);
    return bytes;
}

// Magic number, the given length field, the text as it stands: no terminator added.
inline std::string raw (std::uint32_t magicNumber, std::uint32_t length, const std::string& text)
{
    return littleEndian (magicNumber) + littleEndian (length) + text;
}

// A well-formed block around a text.
inline std::string of (const std::string& text)
{
    return raw (magic, static_cast<std::uint32_t> (text.size()), text) + '\0';
}

// A well-formed block around a document's root element, written as the plug-in writes.
inline std::string document (const std::string& root)
{
    return of (declaration + root);
}

inline std::string repeated (const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// Root, then a chain of `levels` elements with children, ending in an empty element.
inline std::string nested (int levels)
{
    return "<Parameters>" + repeated ("<a>", levels) + "<a/>" + repeated ("</a>", levels) + "</Parameters>";
}

struct Rejected
{
    const char* name;
    std::string block;
};

// Blocks that must leave the processor as it was.
inline std::vector<Rejected> rejectedBlocks()
{
    const auto valid = declaration + "<Parameters><PARAM id=\"nb_head\" value=\"2\"/></Parameters>";
    const auto length = static_cast<std::uint32_t> (valid.size());

    return {
        { "empty", "" },
        { "four bytes", littleEndian (magic) },
        { "eight bytes", raw (magic, 1, "") },
        { "magic big-endian", raw (0x56433221, length, valid) + '\0' },
        { "magic one off", raw (magic + 1, length, valid) + '\0' },
        { "length zero", raw (magic, 0, valid) + '\0' },
        { "length 0x80000000", raw (magic, 0x80000000, valid) + '\0' },
        { "length 0xffffffff", raw (magic, 0xffffffff, valid) + '\0' },
        { "zero where the text starts", raw (magic, length, '\0' + valid) },
        { "length cuts the document short", raw (magic, length - 20, valid) + '\0' },
        { "text that is no XML", of ("Parameters") },
        { "unclosed root", document ("<Parameters><PARAM id=\"nb_head\" value=\"2\"/>") },
        { "declaration only", of (declaration) },
        { "comment only", document ("<!-- Parameters -->") },
        { "root Params", document ("<Params><PARAM id=\"nb_head\" value=\"2\"/></Params>") },
        { "root Parameter", document ("<Parameter/>") },
        // The framework's parser reads past the end of text that is not valid UTF-8.
        { "invalid UTF-8", of ("<Parameters>\xf1") },
        { "invalid UTF-8 in a value", of ("<Parameters a=\"\xf1") },
        // An overlong form of "m": the framework's writer would drop the "A".
        { "overlong UTF-8", document ("<Parameters><P\xc1\xad"
                                      "A/></Parameters>") },
        // Its entity expansion recurses without end.
        { "entity naming itself", of ("<!DOCTYPE Parameters [<!ENTITY e \"&&e;\">]><Parameters a=\"&e;\"/>") },
        // It steps over the terminating zero after a cut-off character reference.
        { "character reference at the end", of ("<Parameters>&#x") },
        { "character reference at the end of a value", of ("<Parameters a=\"&#x4") },
        { "character reference at the end of an entity", document ("<Parameters>&<a>&#x41;</Parameters>") },
        // It reads this text again and again without end.
        { "processing instruction before text", document ("<Parameters><?p?>text</Parameters>") },
        // Each level is a level of recursion in the parser and in the tree code.
        { "nested too deep", document (nested (256)) },
        { "unclosed and nested far too deep", of (repeated ("<a>", 30000)) },
        // It would look for the missing end through the rest of the text again at every
        // open element, or at every reference after it.
        { "close tag without its >", document ("<Parameters><PARAM id=\"nb_head\" value=\"2\"/></Parameters") },
        { "reference without its semicolon", document ("<Parameters a=\"&\"><PARAM id=\"nb_head\" value=\"2\"/></Parameters>") },
        // It would read these by the process's locale.
        { "name beyond ASCII", document ("<Parameters><PARAM id=\"nb_head\" value=\"2\"/><Pr\xc3\xbc"
                                         "fung/></Parameters>") },
        { "long s in an entity's name", document ("<Parameters a=\"&apo\xc5\xbf;\"><PARAM id=\"nb_head\" value=\"2\"/></Parameters>") },
    };
}

struct Accepted
{
    const char* name;
    std::string block;
    // The root element that the next save writes, where "@" stands for the children the
    // restore adds: one per parameter that the document does not name, in the byte order
    // of the ids, each with the value the parameter had before.
    std::string expectedRoot;
};

// Valid and borderline blocks that are applied.
inline std::vector<Accepted> acceptedBlocks()
{
    const auto valid = declaration + "<Parameters><PARAM id=\"nb_head\" value=\"2\"/></Parameters>";
    const auto length = static_cast<std::uint32_t> (valid.size());
    const std::string nbHeadTwo = "<Parameters><PARAM id=\"nb_head\" value=\"2.0\"/>@</Parameters>";

    return {
        { "a new processor's", of (freshDocument), freshDocument.substr (declaration.size()) },
        { "well-formed", of (valid), nbHeadTwo },
        { "length beyond the bytes present", raw (magic, length + 100, valid), nbHeadTwo },
        { "bytes after the terminator", of (valid) + "<junk \xff", nbHeadTwo },
        { "zero inside the length", raw (magic, length + 3, valid + std::string ("\0\xff\xfe", 3)), nbHeadTwo },
        { "no declaration, no children", of ("<Parameters/>"), "<Parameters>@</Parameters>" },
        { "root in lower case", document ("<parameters/>"), "<parameters>@</parameters>" },
        { "root in mixed case, unknown attribute and child",
          document ("<pArAmEtErS version=\"2\"><Extra a=\"b\"><More/></Extra></pArAmEtErS>"),
          "<pArAmEtErS version=\"2\"><Extra a=\"b\"><More/></Extra>@</pArAmEtErS>" },
        { "id naming no parameter", document ("<Parameters><PARAM id=\"gain\" value=\"2\"/></Parameters>"),
          "<Parameters><PARAM id=\"gain\" value=\"2\"/>@</Parameters>" },
        { "value that is no number, in range", document ("<Parameters><PARAM id=\"read_speed\" value=\"abc\"/></Parameters>"),
          "<Parameters><PARAM id=\"read_speed\" value=\"0.0\"/>@</Parameters>" },
        // The fixture's processors have 3 heads already: written back as the value in use.
        { "the value in use, spelt otherwise", document ("<Parameters><PARAM id=\"nb_head\" value=\" 3.000 and some words\"/></Parameters>"),
          "<Parameters><PARAM id=\"nb_head\" value=\"3.0\"/>@</Parameters>" },
        { "value that is no number, clamped", document ("<Parameters><PARAM value=\"abc\" id=\"nb_head\"/></Parameters>"),
          "<Parameters><PARAM value=\"1.0\" id=\"nb_head\"/>@</Parameters>" },
        { "value snapped", document ("<Parameters><PARAM id=\"nb_head\" value=\"2.6\"/></Parameters>"),
          "<Parameters><PARAM id=\"nb_head\" value=\"3.0\"/>@</Parameters>" },
        { "value nan", document ("<Parameters><PARAM id=\"buffer_size\" value=\"nan\"/></Parameters>"),
          "<Parameters><PARAM id=\"buffer_size\" value=\"0.00009999999747378752\"/>@</Parameters>" },
        { "value missing, another tag", document ("<Parameters><Other id=\"nb_head\"/></Parameters>"),
          "<Parameters><Other id=\"nb_head\" value=\"1.0\"/>@</Parameters>" },
        { "the same id twice", document ("<Parameters><PARAM id=\"nb_head\" value=\"4\"/><PARAM id=\"nb_head\"/></Parameters>"),
          "<Parameters><PARAM id=\"nb_head\" value=\"4\"/><PARAM id=\"nb_head\" value=\"1.0\"/>@</Parameters>" },
        { "binary-looking attribute, text, comment, CDATA and references",
          document ("<Parameters base64:x=\"-1.AAAA\" t=\"&lt;&#x41;&#66;\">text<!-- note --><![CDATA[<a>]]>&amp;</Parameters>"),
          "<Parameters base64:x=\"-1.AAAA\" t=\"&lt;AB\">@</Parameters>" },
        { "UTF-8 in a value", document ("<Parameters note=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"/>"),
          "<Parameters note=\"&#233;&#8364;&#128512;\">@</Parameters>" },
        { "UTF-8 in text and comments", document ("<Parameters><!-- \xc3\xa9 -->\xe3\x80\x80\xc3\xa9<PARAM id=\"nb_head\" value=\"2\"/></Parameters>"), nbHeadTwo },
        { "nested as deep as accepted", document (nested (255)),
          "<Parameters>" + repeated ("<a>", 255) + "<a/>" + repeated ("</a>", 255) + "@</Parameters>" },
    };
}
} // namespace stateblocks
