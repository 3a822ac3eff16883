#include "bench/EngineDrive.h"

#include <benchmark/benchmark.h>

// Both of the engine's paths: a call per frame, or one per block.
static void engine (benchmark::State& state, EngineDrive::Path path)
{
    EngineDrive drive (static_cast<int> (state.range (0)), path);
    drive.runBlocks (200); // past the start-up glide

    long blocks = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (drive.runBlocks (1));
        ++blocks;
    }

    const auto frames = static_cast<double> (blocks * EngineDrive::blockSize);
    state.counters["frames/s"] = benchmark::Counter (frames, benchmark::Counter::kIsRate);
    state.counters["realtime"] = benchmark::Counter (frames / EngineDrive::sampleRate, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE (engine, frames, EngineDrive::Path::frames)->ArgName ("heads")->DenseRange (1, 4);
BENCHMARK_CAPTURE (engine, block, EngineDrive::Path::block)->ArgName ("heads")->DenseRange (1, 4);

BENCHMARK_MAIN();
