#include "tests/support/StateBlocks.h"

#include <fstream>
#include <iostream>
#include <string>

// Writes the valid, borderline and rejected blocks of the tests, one file each, into
// the folder given.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: state_fuzz_seeds FOLDER\n";
        return 2;
    }

    int count = 0;
    const auto write = [&] (const std::string& block) {
        std::ofstream (std::string (argv[1]) + "/seed-" + std::to_string (count++), std::ios::binary) << block;
    };

    for (const auto& accepted : stateblocks::acceptedBlocks())
        write (accepted.block);

    for (const auto& rejected : stateblocks::rejectedBlocks())
        write (rejected.block);

    std::cout << count << " seeds\n";
    return 0;
}
