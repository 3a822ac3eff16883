#include "tools/OutputTarget.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using juce::ConsoleApplication;

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int maximumLinks = 40;

juce::String linkTarget (const juce::File& link)
{
    char buffer[4096];
    const auto length = ::readlink (link.getFullPathName().toRawUTF8(), buffer, sizeof (buffer));

    if (length < 0 || static_cast<size_t> (length) >= sizeof (buffer))
        ConsoleApplication::fail ("cannot follow the link " + link.getFullPathName());

    return juce::String::fromUTF8 (buffer, static_cast<int> (length));
}

// No write bit at all counts as read-only also for root, whom the system would let
// write anyway: the file's owner said it is not to change.
bool isReadOnly (const juce::File& file, const struct stat& status)
{
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0
           || ::access (file.getFullPathName().toRawUTF8(), W_OK) != 0;
}

// In a folder with the sticky bit, such as /tmp, only the owner of a file or of the
// folder may rename over it (or root): a render would finish and then fail to put its
// file in place, after any other output had been replaced already.
bool isStuckToAnotherUser (const juce::File& file, const struct stat& status)
{
    struct stat folder
    {};
    const auto user = ::geteuid();

    return ::stat (file.getParentDirectory().getFullPathName().toRawUTF8(), &folder) == 0
           && (folder.st_mode & S_ISVTX) != 0 && user != 0 && status.st_uid != user && folder.st_uid != user;
}
} // namespace

juce::File OutputTarget::resolve (const juce::File& named)
{
    const auto file = follow (named);
    const auto path = file.getFullPathName();
    struct stat status
    {};

    if (::stat (path.toRawUTF8(), &status) != 0)
    {
        if (errno != ENOENT)
            ConsoleApplication::fail ("cannot write " + path + ": " + juce::String (std::strerror (errno)));

        return file;
    }

    if (S_ISDIR (status.st_mode))
        ConsoleApplication::fail ("cannot write " + path + ": it is a folder");

    if (! S_ISREG (status.st_mode))
        ConsoleApplication::fail ("cannot write " + path + ": it is not a regular file");

    if (isReadOnly (file, status))
        ConsoleApplication::fail ("cannot write " + path + ": it is read-only");

    if (isStuckToAnotherUser (file, status))
        ConsoleApplication::fail ("cannot replace " + path + ": it belongs to another user, in a folder where only "
                                                             "its owner may replace it");

    return file;
}

juce::File OutputTarget::follow (const juce::File& named)
{
    auto file = named;

    for (int links = 0; links <= maximumLinks; ++links)
    {
        struct stat status
        {};

        if (::lstat (file.getFullPathName().toRawUTF8(), &status) != 0 || ! S_ISLNK (status.st_mode))
            return file;

        // A relative target is taken from the link's folder.
        file = file.getParentDirectory().getChildFile (linkTarget (file));
    }

    ConsoleApplication::fail ("too many links to follow from " + named.getFullPathName());
    return {};
}
