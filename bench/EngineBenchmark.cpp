#include "bench/EngineDrive.h"

#include <benchmark/benchmark.h>

static void engineFrames (benchmark::State& state)
{
    EngineDrive drive (static_cast<int> (state.range (0)));
    drive.runBlocks (200);  // past the start-up glide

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

BENCHMARK (engineFrames)->ArgName ("heads")->DenseRange (1, 4);

BENCHMARK_MAIN();
