#include "plugin/PluginProcessor.h"
#include "plugin/XmlParserGuard.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/StateBlocks.h"
#include "tests/support/XmlDepth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

// Arbitrary bytes as a host's state block: restored, then saved, the saved block
// restored again, and one block of audio played. Any fault the sanitizers see, and
// every broken promise below, ends the run.
namespace
{
QuillbrambleProcessor* processor;
juce::MemoryBlock freshBlock;
const char* utf8Locale;

void require (bool condition, const char* promise)
{
    if (! condition)
    {
        std::fprintf (stderr, "broken: %s\n", promise);
        std::abort();
    }
}

void restore (const void* data, size_t size)
{
    processor->setStateInformation (data, static_cast<int> (std::min<size_t> (size, std::numeric_limits<int>::max())));
}

juce::MemoryBlock save()
{
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    return block;
}

void checkLayout (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const char*> (block.getData());
    const auto size = block.getSize();
    const auto& declaration = stateblocks::declaration;

    require (size > 9 + declaration.size(), "a block holds a document");
    require (std::string (bytes, 8) == stateblocks::raw (stateblocks::magic, static_cast<std::uint32_t> (size - 9), ""),
             "the magic number, then the text's length");
    require (std::string (bytes + 8, declaration.size()) == declaration, "the declaration and one space");

    const std::string text (bytes + 8, size - 9);
    require (text.find_first_of (std::string ("\n\r\0", 3)) == std::string::npos, "one line, no zero inside");
    require (bytes[size - 1] == 0, "the terminating zero");
}

void checkParameters()
{
    for (const auto* parameter : processor->getParameters())
    {
        const auto& ranged = dynamic_cast<const juce::RangedAudioParameter&> (*parameter);
        const auto value = processor->valueTreeState.getRawParameterValue (ranged.paramID)->load();
        const auto& range = ranged.getNormalisableRange();
        require (std::isfinite (value) && value >= range.start && value <= range.end, "parameters finite and within range");
    }
}

// The same bytes as bare XML text: the guard's walk must keep up with the parser.
void checkGuard (const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);
    const auto length = static_cast<int> (std::find (text, text + std::min<size_t> (size, 1 << 20), '\0') - text);

    if (! juce::CharPointer_UTF8::isValidString (text, length))
        return;

    const auto document = juce::String::fromUTF8 (text, length);

    if (XmlParserGuard::isSafeToParse (document))
        if (const auto xml = juce::parseXML (document))
            require (depthOf (*xml) <= XmlParserGuard::maximumDepth + 1, "the guard measures the parser's depth");
}
// A Standalone keeps the C locale, a host may set a UTF-8 one: the block must restore
// the same in both.
void checkLocales (const uint8_t* data, size_t size)
{
    const auto savedIn = [&] (const char* locale) {
        const ScopedLocale scoped (locale);
        restore (freshBlock.getData(), freshBlock.getSize());
        restore (data, size);
        return save();
    };

    if (utf8Locale != nullptr)
        require (savedIn ("C") == savedIn (utf8Locale), "a block restores alike in every locale");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never shut down: the framework's static objects do not survive a second set-up.
    juce::initialiseJuce_GUI();
    processor = new QuillbrambleProcessor();
    processor->prepareToPlay (44100.0, 64);
    freshBlock = save();
    utf8Locale = ScopedLocale::utf8();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Every input starts from a new processor's state.
    restore (freshBlock.getData(), freshBlock.getSize());
    restore (data, size);
    checkParameters();

    const auto saved = save();
    checkLayout (saved);
    restore (saved.getData(), saved.getSize());
    require (save() == saved, "a saved block is written back as it was");

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    checkGuard (data, size);
    checkLocales (data, size);
    return 0;
}
