/*
 * Redraws one line in place on standard error, skipping calls that leave the percentage unchanged,
 * and ends that line on destruction.
 */
#include "tools/ProgressBar.h"

#include <cstdio>

#if JUCE_WINDOWS
#include <io.h>
#else
#include <unistd.h>
#endif

namespace
{
constexpr int width = 40;

bool stderrIsTerminal()
{
#if JUCE_WINDOWS
    return _isatty (_fileno (stderr)) != 0;
#else
    return isatty (STDERR_FILENO) == 1;
#endif
}
} // namespace

ProgressBar::ProgressBar (juce::String text)
    : label (std::move (text)), enabled (stderrIsTerminal())
{
}

ProgressBar::~ProgressBar()
{
    if (enabled && shownPercent >= 0)
        std::fputc ('\n', stderr);
}

void ProgressBar::show (double fraction)
{
    const auto percent = juce::jlimit (0, 100, static_cast<int> (fraction * 100.0));

    if (! enabled || percent == shownPercent)
        return;

    shownPercent = percent;
    // Integer division rounds down: 37 percent gives 1480 / 100 = 14 marks and 26 spaces.
    const auto filled = percent * width / 100;
    const auto bar = juce::String::repeatedString ("#", filled) + juce::String::repeatedString (" ", width - filled);
    // No newline: the next call returns to the start and overwrites a line of equal length.
    std::fprintf (stderr, "\r%s [%s] %3d%%", label.toRawUTF8(), bar.toRawUTF8(), percent);
    std::fflush (stderr);
}
