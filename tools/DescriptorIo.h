#pragma once

#include <cstddef>
#include <functional>

// Whole reads and writes on a file descriptor: retried where a signal interrupts them,
// continued where the system takes or gives fewer bytes than asked.
class DescriptorIo
{
public:
    // Hands what the descriptor holds to `take`, chunk by chunk, to its end. False
    // when a read fails, with errno saying why, or when `take` returns false to stop.
    static bool readToEnd (int descriptor, const std::function<bool (const char*, std::size_t)>& take);

    // False, with errno saying why, when the system does not take every byte.
    static bool writeAll (int descriptor, const void* bytes, std::size_t count);
};
