#include "tools/OutputFile.h"

#include "tools/DescriptorIo.h"
#include "tools/InterruptCleanup.h"
#include "tools/OutputTarget.h"

#include <cerrno>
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

// Only a descriptor to make, rename and remove files by, which needs no read permission
// on the folder where the system has such descriptors.
#ifdef O_PATH
constexpr int folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Hidden, beside the target, so that the rename stays on one file system, and within
// the folder's limit on a name's bytes, which the target's own name may reach: its name
// is shortened, by whole characters, to leave room for the rest.
juce::String temporaryNameIn (int folder, const juce::String& targetName)
{
    const auto limit = ::fpathconf (folder, _PC_NAME_MAX);
    const auto maximumBytes = static_cast<size_t> (limit > 0 ? limit : 255);
    const auto tail = "." + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp";
    auto name = targetName;

    while (name.isNotEmpty() && 1 + name.getNumBytesAsUTF8() + tail.getNumBytesAsUTF8() > maximumBytes)
        name = name.dropLastCharacters (1);

    return "." + name + tail;
}
} // namespace

OutputFile::OutputFile (const juce::File& named)
    : target (OutputTarget::resolve (named))
{
    folder = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), folderFlags);

    if (folder < 0)
        failWith (systemError());

    // Created as any new file is (0666 less the umask); an existing target's bits are
    // carried over below. The name is given to the signal handler before the file
    // exists, so that no signal can come between the two and leave the file behind.
    do
    {
        temporaryName = temporaryNameIn (folder, target.getFileName());
        cleanupSlot = InterruptCleanup::add (folder, temporaryName);
        descriptor = ::openat (folder, temporaryName.toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (descriptor < 0)
        {
            InterruptCleanup::remove (cleanupSlot);
            cleanupSlot = -1;
        }
    } while (descriptor < 0 && errno == EEXIST);

    if (descriptor < 0)
    {
        const auto reason = systemError();
        ::close (folder);
        failWith (reason);
    }

    try
    {
        struct stat existing
        {};

        if (::fstatat (folder, target.getFileName().toRawUTF8(), &existing, 0) == 0
            && ::fchmod (descriptor, existing.st_mode & 07777) != 0)
            failWith (systemError());
    }
    catch (...)
    {
        // The destructor does not run for an object that was never made.
        abandon();
        ::close (folder);
        throw;
    }
}

OutputFile::~OutputFile()
{
    if (! committed)
        abandon();

    ::close (folder);
}

void OutputFile::abandon() noexcept
{
    if (descriptor >= 0)
        ::close (descriptor);

    descriptor = -1;
    ::unlinkat (folder, temporaryName.toRawUTF8(), 0);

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

    requireFolderInPlace();
}

void OutputFile::commit()
{
    finish();
    requireFolderInPlace();

    if (::renameat (folder, temporaryName.toRawUTF8(), folder, target.getFileName().toRawUTF8()) != 0)
        failWith (systemError());

    committed = true;
    InterruptCleanup::remove (cleanupSlot);
    cleanupSlot = -1;
}

const juce::File& OutputFile::getTarget() const
{
    return target;
}

// The file would go where the target's name no longer leads: into a folder moved away,
// or one removed, in whose place there may be another.
void OutputFile::requireFolderInPlace() const
{
    struct stat held
    {};
    struct stat named
    {};

    if (::fstat (folder, &held) != 0 || held.st_nlink == 0
        || ::stat (target.getParentDirectory().getFullPathName().toRawUTF8(), &named) != 0
        || named.st_dev != held.st_dev || named.st_ino != held.st_ino)
        failWith ("its folder was moved or removed while it was being written");
}

void OutputFile::failWith (const juce::String& reason) const
{
    juce::ConsoleApplication::fail ("cannot write " + target.getFullPathName() + ": " + reason);
}
