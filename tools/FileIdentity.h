#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// Which file a name stands for, however it is spelled: an existing file by its device
// and inode, so that a symbolic or hard link is its target; a file yet to be made by
// its folder's real path and its name, with links followed as an output follows them.
class FileIdentity
{
public:
    explicit FileIdentity (const juce::File&);

    bool operator== (const FileIdentity&) const;

    // Fails, naming both roles and the file, when any two of the files given are one.
    static void requireDistinct (const std::vector<std::pair<juce::String, juce::File>>& roles);

private:
    bool exists = false;
    juce::uint64 device = 0, inode = 0;
    juce::String path;
};
