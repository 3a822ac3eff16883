#include "editor/TitleFont.h"

namespace
{
// JUCE on Linux falls back to its default sans, upright, for a family it cannot find,
// which loses the look of the title. Where Times New Roman is missing, its
// metric-compatible stand-in is asked for instead; only where that is missing too
// does the framework's fallback apply.
juce::String titleTypefaceName()
{
    const auto installed = juce::Font::findAllTypefaceNames();

    for (const auto* family : { "Times New Roman", "Liberation Serif" })
        if (installed.contains (family))
            return family;

    return "Times New Roman";
}
} // namespace

juce::Font titleFont()
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (titleTypefaceName(), "Italic", 50.0f));
#else
    // JUCE 7 has no FontOptions; this constructor takes the same three options.
    return { titleTypefaceName(), "Italic", 50.0f };
#endif
}
