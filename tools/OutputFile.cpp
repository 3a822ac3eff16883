#include "tools/OutputFile.h"

#include "tools/DescriptorIo.h"
#include "tools/InterruptCleanup.h"
#include "tools/OutputTarget.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::String systemError()
{
    return std::strerror (errno);
}

// Hidden, beside the target, so that the rename stays on one file system, and within
// the folder's limit on a name's bytes, which the target's own name may reach: its name
// is shortened, by whole characters, to leave room for the rest.
juce::File temporaryName (const juce::File& target)
{
    const auto folder = target.getParentDirectory().getFullPathName();
    const auto limit = ::pathconf (folder.toRawUTF8(), _PC_NAME_MAX);
    const auto maximumBytes = static_cast<size_t> (limit > 0 ? limit : 255);
    const auto tail = "." + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp";
    auto name = target.getFileName();

    while (name.isNotEmpty() && 1 + name.getNumBytesAsUTF8() + tail.getNumBytesAsUTF8() > maximumBytes)
        name = name.dropLastCharacters (1);

    return target.getSiblingFile ("." + name + tail);
}
} // namespace

OutputFile::OutputFile (const juce::File& named)
    : target (OutputTarget::resolve (named))
{
    // Created as any new file is (0666 less the umask); an existing target's bits are
    // carried over below. The name is given to the signal handler before the file
    // exists, so that no signal can come between the two and leave the file behind.
    do
    {
        temporary = temporaryName (target);
        cleanupSlot = InterruptCleanup::add (temporary);
        descriptor = ::open (temporary.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (descriptor < 0)
        {
            InterruptCleanup::remove (cleanupSlot);
            cleanupSlot = -1;
        }
    } while (descriptor < 0 && errno == EEXIST);

    if (descriptor < 0)
        failWith (systemError());

    try
    {
        struct stat existing
        {};

        if (::stat (target.getFullPathName().toRawUTF8(), &existing) == 0
            && ::fchmod (descriptor, existing.st_mode & 07777) != 0)
            failWith (systemError());
    }
    catch (...)
    {
        // The destructor does not run for an object that was never made.
        abandon();
        throw;
    }
}

OutputFile::~OutputFile()
{
    if (! committed)
        abandon();
}

void OutputFile::abandon() noexcept
{
    if (descriptor >= 0)
        ::close (descriptor);

    descriptor = -1;
    ::unlink (temporary.getFullPathName().toRawUTF8());

    if (cleanupSlot >= 0)
        InterruptCleanup::remove (cleanupSlot);

    cleanupSlot = -1;
}

void OutputFile::keepFailure (const char* what) noexcept
{
    if (failure.isEmpty())
        failure = juce::String (what) + ": " + systemError();
}

juce::int64 OutputFile::write (const void* data, juce::int64 bytes) noexcept
{
    if (failure.isNotEmpty())
        return 0;

    if (! DescriptorIo::writeAll (descriptor, data, static_cast<size_t> (bytes)))
    {
        keepFailure ("write failed");
        return 0;
    }

    return bytes;
}

juce::int64 OutputFile::read (void* data, juce::int64 bytes) noexcept
{
    const auto got = ::read (descriptor, data, static_cast<size_t> (bytes));

    if (got < 0)
    {
        keepFailure ("read failed");
        return 0;
    }

    return got;
}

juce::int64 OutputFile::seek (juce::int64 offset, int whence) noexcept
{
    const auto position = ::lseek (descriptor, offset, whence);

    if (position < 0)
        keepFailure ("seek failed");

    return position;
}

juce::int64 OutputFile::getPosition() noexcept
{
    return seek (0, SEEK_CUR);
}

juce::int64 OutputFile::getLength() noexcept
{
    struct stat status
    {};

    if (::fstat (descriptor, &status) != 0)
    {
        keepFailure ("cannot read the file's size");
        return -1;
    }

    return status.st_size;
}

void OutputFile::write (const juce::MemoryBlock& content)
{
    if (write (content.getData(), static_cast<juce::int64> (content.getSize()))
        != static_cast<juce::int64> (content.getSize()))
        failWith (failure);
}

void OutputFile::finish()
{
    if (descriptor < 0)
        return;

    // Written out before the rename, so that the new name never stands for a file
    // whose content is still on its way.
    if (failure.isEmpty() && ::fsync (descriptor) != 0)
        keepFailure ("cannot write it to the disk");

    if (::close (descriptor) != 0)
        keepFailure ("close failed");

    descriptor = -1;

    if (failure.isNotEmpty())
        failWith (failure);
}

void OutputFile::commit()
{
    finish();

    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        failWith (systemError());

    committed = true;
    InterruptCleanup::remove (cleanupSlot);
    cleanupSlot = -1;
}

const juce::File& OutputFile::getTarget() const
{
    return target;
}

void OutputFile::failWith (const juce::String& reason) const
{
    juce::ConsoleApplication::fail ("cannot write " + target.getFullPathName() + ": " + reason);
}
