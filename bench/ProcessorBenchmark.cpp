#include "bench/EngineDrive.h"
#include "bench/ProcessorDrive.h"

#include "bench/SecondsFor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>


namespace
{
// The bare engine and the processor around it do the same work in turns, block by
// block, so that both meet the same state of the machine. Only the blocks are timed:
// the host moves the processor's parameters between blocks, whereas the engine's
// record is built inside its block.
void engineBesideProcessBlock (benchmark::State& state)
{
    EngineDrive engine (4);
    ProcessorDrive processor (4);
    engine.runBlocks (200);  // past the start-up glide
    processor.runBlocks (200);

    double engineSeconds = 0.0, processorSeconds = 0.0;

    for (auto _ : state)
    {
        engineSeconds += secondsFor ([&] { return engine.runBlocks (1); });
        processor.moveParameters();
        const auto seconds = secondsFor ([&] { return processor.runBlock(); });
        processorSeconds += seconds;
        state.SetIterationTime (seconds);
    }

    const auto audio = static_cast<double> (state.iterations() * EngineDrive::blockSize) / EngineDrive::sampleRate;
    state.counters["engine_realtime"] = audio / engineSeconds;
    state.counters["processBlock_realtime"] = audio / processorSeconds;
    state.counters["overhead_percent"] = 100.0 * (processorSeconds / engineSeconds - 1.0);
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
