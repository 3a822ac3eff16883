#pragma once

#include <juce_graphics/juce_graphics.h>

// The italic serif of the product name around the outer ring, 50 pixels high.
juce::Font titleFont();
