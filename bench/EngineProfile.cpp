// Runs the engine for a fixed number of blocks, for instruction counts under
// callgrind: `engine_profile HEADS BLOCKS frames|block`.
#include "bench/EngineDrive.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main (int argc, char** argv)
{
    if (argc != 4 || (std::strcmp (argv[3], "frames") != 0 && std::strcmp (argv[3], "block") != 0))
    {
        std::fprintf (stderr, "usage: engine_profile HEADS BLOCKS frames|block\n");
        return 2;
    }

    const auto path = std::strcmp (argv[3], "frames") == 0 ? EngineDrive::Path::frames : EngineDrive::Path::block;
    EngineDrive drive (std::atoi (argv[1]), path);
    std::printf ("%g\n", static_cast<double> (drive.runBlocks (std::atol (argv[2]))));
    return 0;
}
