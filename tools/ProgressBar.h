#pragma once

#include <juce_core/juce_core.h>

// A bar on standard error that fills up as a long job runs, drawn only when standard
// error is a terminal: in a pipe or a log file it would only be noise.
class ProgressBar
{
public:
    explicit ProgressBar (juce::String label);
    ~ProgressBar();

    void show (double fraction);

private:
    juce::String label;
    bool enabled;
    int shownPercent = -1;

    JUCE_DECLARE_NON_COPYABLE (ProgressBar)
};
