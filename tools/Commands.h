#pragma once

#include <juce_core/juce_core.h>

// The tool's commands, each given the whole argument list with its own name first.
namespace Commands
{
juce::String usage();

void render (const juce::ArgumentList&);
void snapshot (const juce::ArgumentList&);
void demo (const juce::ArgumentList&);
} // namespace Commands
