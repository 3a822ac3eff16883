#pragma once

#include <clocale>
#include <string>

// The process's locale set for a scope, as a host sets the user's, and the one before
// put back after. Plain C++: the fuzzer uses it too.
class ScopedLocale
{
public:
    explicit ScopedLocale (const char* name)
        : previous (std::setlocale (LC_ALL, nullptr)), set (std::setlocale (LC_ALL, name) != nullptr)
    {
    }

    ~ScopedLocale() { std::setlocale (LC_ALL, previous.c_str()); }

    ScopedLocale (const ScopedLocale&) = delete;
    ScopedLocale& operator= (const ScopedLocale&) = delete;

    bool isSet() const { return set; }

    // A UTF-8 locale this machine has, or nullptr: Debian's C.UTF-8, or a language's.
    static const char* utf8()
    {
        for (const auto* name : { "C.UTF-8", "C.utf8", "en_US.UTF-8" })
            if (ScopedLocale (name).isSet())
                return name;

        return nullptr;
    }

private:
    const std::string previous;
    const bool set;
};
