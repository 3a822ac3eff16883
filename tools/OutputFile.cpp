#include "tools/OutputFile.h"

using juce::ConsoleApplication;

OutputFile::OutputFile (const juce::File& targetFile)
    : target (targetFile), temporary (targetFile, juce::TemporaryFile::useHiddenFile)
{
}

std::unique_ptr<juce::FileOutputStream> OutputFile::openStream() const
{
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

    if (! stream->openedOk())
        ConsoleApplication::fail ("cannot write " + target.getFullPathName() + ": "
                                  + stream->getStatus().getErrorMessage());

    return stream;
}

void OutputFile::write (const juce::MemoryBlock& content) const
{
    if (! openStream()->write (content.getData(), content.getSize()))
        ConsoleApplication::fail ("cannot write " + target.getFullPathName());
}

void OutputFile::commit() const
{
    if (! temporary.overwriteTargetFileWithTemporary())
        ConsoleApplication::fail ("cannot write " + target.getFullPathName());
}
