#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// A file that appears only when it is complete: it is written beside its target under a
// hidden temporary name and moved onto the target by commit(). A run that fails before
// that leaves nothing behind, and an existing target stays as it was.
class OutputFile
{
public:
    explicit OutputFile (const juce::File& target);

    // The stream must be gone before commit(); fails if the file cannot be created.
    std::unique_ptr<juce::FileOutputStream> openStream() const;

    // Writes content that is in memory already.
    void write (const juce::MemoryBlock& content) const;

    void commit() const;

private:
    juce::File target;
    juce::TemporaryFile temporary;
};
