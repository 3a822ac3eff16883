#pragma once

#include <juce_core/juce_core.h>

// The file that an output's name really stands for: a symbolic link is followed to the
// file it names, so that the link stays and its target gets the new content. Fails
// with a message when that is a folder or a read-only file, which are not replaced, or
// another user's file in a sticky folder, which could not be replaced.
class OutputTarget
{
public:
    static juce::File resolve (const juce::File& named);

    // Only the links followed, to where the chain ends, whether a file is there or not.
    static juce::File follow (const juce::File& named);
};
