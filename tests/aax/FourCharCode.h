#pragma once

#include <cstdint>

namespace aax
{
// A four-character code as hosts store it: the first character in the most
// significant byte.
constexpr std::uint32_t fourCharCode (const char (&text)[5]) noexcept
{
    return (static_cast<std::uint32_t> (static_cast<unsigned char> (text[0])) << 24)
           | (static_cast<std::uint32_t> (static_cast<unsigned char> (text[1])) << 16)
           | (static_cast<std::uint32_t> (static_cast<unsigned char> (text[2])) << 8)
           | static_cast<std::uint32_t> (static_cast<unsigned char> (text[3]));
}
} // namespace aax
