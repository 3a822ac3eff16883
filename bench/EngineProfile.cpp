// Runs the engine for a fixed number of blocks, for instruction counts under
// callgrind: `engine_profile HEADS BLOCKS frames|block [scalar|sse2|avx2|neon [OFFSET
// BUFFER RATIO [RATE [frozen]]]]`, with the best instruction set the machine has unless
// one is named, and the parameters gliding unless a setting is held (the heads' offset,
// the buffer's seconds, the head ratio, and a rate or a freeze). Exits with 3 where the
// build or the machine has not the one named.
#include "bench/EngineDrive.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace
{
std::optional<ostra::InstructionSet> instructionSetNamed (const char* name)
{
    using ostra::InstructionSet;
    // clang-format off
    const std::pair<const char*, InstructionSet> names[] {
        { "scalar", InstructionSet::scalar }, { "sse2", InstructionSet::sse2 },
        { "avx2", InstructionSet::avx2 },     { "neon", InstructionSet::neon },
    };
    // clang-format on
    for (const auto& [setName, set] : names)
        if (std::strcmp (name, setName) == 0)
            return set;
    return std::nullopt;
}
} // namespace

int main (int argc, char** argv)
{
    const auto set = argc >= 5 ? instructionSetNamed (argv[4]) : std::optional (ostra::bestInstructionSet());
    const auto held = argc >= 8;

    if (argc < 4 || argc == 6 || argc == 7 || argc > 10 || (std::strcmp (argv[3], "frames") != 0 && std::strcmp (argv[3], "block") != 0) || ! set)
    {
        std::fprintf (stderr, "usage: engine_profile HEADS BLOCKS frames|block [scalar|sse2|avx2|neon [OFFSET BUFFER RATIO [RATE [frozen]]]]\n");
        return 2;
    }

    const auto path = std::strcmp (argv[3], "frames") == 0 ? EngineDrive::Path::frames : EngineDrive::Path::block;
    const auto setting = held ? std::optional (EngineDrive::Setting { std::strtof (argv[5], nullptr), std::strtof (argv[6], nullptr),
                                                                      std::strtof (argv[7], nullptr), argc == 10 && std::strcmp (argv[9], "frozen") == 0 })
                              : std::nullopt;
    EngineDrive drive (std::atoi (argv[1]), path, setting, argc >= 9 ? std::atoi (argv[8]) : EngineDrive::sampleRate);

    if (! drive.use (*set))
    {
        std::fprintf (stderr, "engine_profile: this build or this machine cannot run %s\n", argv[4]);
        return 3;
    }

    std::printf ("%g\n", static_cast<double> (drive.runBlocks (std::atol (argv[2]))));
    return 0;
}
