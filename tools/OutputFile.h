#pragma once

#include <juce_core/juce_core.h>

// A file that appears only when it is complete: it is written beside its target (see
// OutputTarget) under a hidden temporary name and renamed onto the target by commit().
// A run that fails or is interrupted before that leaves no temporary file, and an
// existing target stays exactly as it was; a replaced target keeps its permissions.
// The target's folder is held by descriptor from the start, so that the file is made,
// renamed and removed there and nowhere else: a folder moved or removed meanwhile fails
// the commit, and the temporary file goes with the rest.
//
// The I/O functions neither buffer nor throw, so that a C library can call them back;
// the first failure is kept, every later write fails too, and finish() reports it.
class OutputFile
{
public:
    explicit OutputFile (const juce::File& named);
    ~OutputFile();

    juce::int64 write (const void* data, juce::int64 bytes) noexcept;
    juce::int64 read (void* data, juce::int64 bytes) noexcept;
    juce::int64 seek (juce::int64 offset, int whence) noexcept;
    juce::int64 getPosition() noexcept;
    juce::int64 getLength() noexcept;

    // Writes content that is in memory already, failing on error.
    void write (const juce::MemoryBlock& content);

    // Fails if anything written is lost: a failed write, flush to the disk or close,
    // or a folder that is no longer where the target's name says.
    void finish();

    // Finishes if that has not been done, then moves the file onto its target.
    void commit();

    const juce::File& getTarget() const;

private:
    void keepFailure (const char* what) noexcept;
    void abandon() noexcept;
    void requireFolderInPlace() const;
    void failWith (const juce::String& reason) const;

    juce::File target;
    juce::String temporaryName;
    int folder = -1;
    int descriptor = -1;
    int cleanupSlot = -1;
    juce::String failure;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (OutputFile)
};
