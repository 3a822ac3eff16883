// Runs the engine for a fixed number of blocks, for instruction counts under
// callgrind: `engine_profile HEADS BLOCKS`.
#include "bench/EngineDrive.h"

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: engine_profile HEADS BLOCKS\n");
        return 2;
    }

    EngineDrive drive (std::atoi (argv[1]));
    std::printf ("%g\n", static_cast<double> (drive.runBlocks (std::atol (argv[2]))));
    return 0;
}
