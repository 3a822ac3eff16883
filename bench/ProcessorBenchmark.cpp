#include "bench/EngineDrive.h"
#include "bench/ProcessorDrive.h"

#include "bench/SecondsFor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
// The bare engine, through both of its paths, and the processor around it do the
// same work in turns, block by block, so that all three meet the same state of the
// machine. Only the blocks are timed: the host moves the processor's parameters
// between blocks, whereas the engine's record is built inside its block. The
// processor's overhead is measured against the engine's block path, which it calls.
void engineBesideProcessBlock (benchmark::State& state)
{
    EngineDrive byFrame (4, EngineDrive::Path::frames);
    EngineDrive byBlock (4, EngineDrive::Path::block);
    ProcessorDrive processor (4);
    byFrame.runBlocks (200); // past the start-up glide
    byBlock.runBlocks (200);
    processor.runBlocks (200);

    double frameSeconds = 0.0, blockSeconds = 0.0, processorSeconds = 0.0;

    for (auto _ : state)
    {
        frameSeconds += secondsFor ([&] { return byFrame.runBlocks (1); });
        blockSeconds += secondsFor ([&] { return byBlock.runBlocks (1); });
        processor.moveParameters();
        const auto seconds = secondsFor ([&] { return processor.runBlock(); });
        processorSeconds += seconds;
        state.SetIterationTime (seconds);
    }

    const auto audio = static_cast<double> (state.iterations() * EngineDrive::blockSize) / EngineDrive::sampleRate;
    state.counters["engine_frames_realtime"] = audio / frameSeconds;
    state.counters["engine_block_realtime"] = audio / blockSeconds;
    state.counters["processBlock_realtime"] = audio / processorSeconds;
    state.counters["overhead_percent"] = 100.0 * (processorSeconds / blockSeconds - 1.0);
}
} // namespace

// 4 heads, 512-frame stereo blocks at 48 kHz.
BENCHMARK (engineBesideProcessBlock)->UseManualTime();

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
