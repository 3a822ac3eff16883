/*
 * Settles whether two names lead to one file. The constructor asks the system first and keeps the
 * device and inode; when that fails it stores a canonical path instead. Equality then compares
 * whichever of the two was kept, and requireDistinct builds such an object for both names of each
 * pair.
 */
#include "tools/FileIdentity.h"

#include "tools/OutputTarget.h"

#include <climits>
#include <cstdlib>

#include <sys/stat.h>

namespace
{
// The folder's real path with the name on it: "./a.wav", "x/../a.wav" and a path
// through a linked folder come out alike.
juce::String canonicalPath (const juce::File& file)
{
    char folder[PATH_MAX];

    if (::realpath (file.getParentDirectory().getFullPathName().toRawUTF8(), folder) == nullptr)
        return file.getFullPathName();

    return juce::File (juce::String::fromUTF8 (folder)).getChildFile (file.getFileName()).getFullPathName();
}
} // namespace

FileIdentity::FileIdentity (const juce::File& file)
{
    struct stat status
    {};

    if (::stat (file.getFullPathName().toRawUTF8(), &status) == 0)
    {
        exists = true;
        device = static_cast<juce::uint64> (status.st_dev);
        inode = static_cast<juce::uint64> (status.st_ino);
        return;
    }

    path = canonicalPath (OutputTarget::follow (file));
}

bool FileIdentity::operator== (const FileIdentity& other) const
{
    // With only one of the two on disk the answer is false, whatever their numbers.
    if (exists || other.exists)
        return exists == other.exists && device == other.device && inode == other.inode;

    return path == other.path;
}

void FileIdentity::requireDistinct (const std::vector<std::pair<juce::String, juce::File>>& roles)
{
    // j starts past i, so no role meets itself: three roles give 0-1, 0-2 and 1-2.
    for (size_t i = 0; i < roles.size(); ++i)
        for (size_t j = i + 1; j < roles.size(); ++j)
            if (FileIdentity (roles[i].second) == FileIdentity (roles[j].second))
                juce::ConsoleApplication::fail (roles[i].first + " and " + roles[j].first + " are the same file: "
                                                + roles[j].second.getFullPathName());
}
