/*
 * Reads and writes POSIX descriptors in full, retrying calls that a signal interrupts and carrying
 * on after partial transfers.
 */
#include "tools/DescriptorIo.h"

#include <cerrno>

#include <unistd.h>

// False means either a read error or that take refused a chunk. The bytes passed to take are
// overwritten by the next read.
bool DescriptorIo::readToEnd (int descriptor, const std::function<bool (const char*, std::size_t)>& take)
{
    char chunk[65536];

    for (;;)
    {
        const auto got = ::read (descriptor, chunk, sizeof (chunk));

        if (got < 0 && errno == EINTR)
            continue;

        if (got == 0)
            return true;

        if (got < 0 || ! take (chunk, static_cast<std::size_t> (got)))
            return false;
    }
}

bool DescriptorIo::writeAll (int descriptor, const void* bytes, std::size_t count)
{
    const auto* from = static_cast<const char*> (bytes);

    while (count > 0)
    {
        const auto written = ::write (descriptor, from, count);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
        {
            // A write that takes nothing, on a full disk, says no more.
            if (written == 0)
                errno = ENOSPC;
            return false;
        }

        // A write may take only part: if 60 of 100 bytes are accepted, 40 remain for the next
        // round.
        from += written;
        count -= static_cast<std::size_t> (written);
    }

    return true;
}
