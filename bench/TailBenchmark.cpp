// The cost of a decaying tail: after the input stops, with feedback 0.99, what is
// left in the ring and the feedback filters decays toward the subnormal range, where
// unguarded floating-point arithmetic slows down many times. processBlock flushes
// subnormals, so the tail should cost what the signal costs.
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

#include "bench/SecondsFor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
constexpr int sampleRate = 48000;
constexpr int blockSize = 512;

// A processor whose ring is short, so that a tail reaches the subnormal range within
// seconds of audio.
struct TailDrive
{
    explicit TailDrive (bool silent) : silentInput (silent)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        set (parameters::id::feedback, 0.99f);
        set (parameters::id::bufferSize, 0.001f);
        set (parameters::id::dryWet, 0.5f);
        set (parameters::id::headCount, 4.0f);
        set (parameters::id::readSpeed, 0.3f);
        set (parameters::id::headRatio, 1.2f);
    }

    void set (const char* id, float value) { parameters::setPlainValue (processor.valueTreeState, id, value); }

    // The host's part: one second of signal, then silence for the tail.
    void fillBlock()
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, silentInput && played > sampleRate ? 0.0f : 0.5f * std::sin (0.01f * static_cast<float> (played + i)));
        played += blockSize;
    }

    float processBlock()
    {
        processor.processBlock (buffer, midi);
        return buffer.getSample (0, blockSize - 1);
    }

    float runBlock()
    {
        fillBlock();
        return processBlock();
    }

    const bool silentInput;
    QuillbrambleProcessor processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    long played = 0;
};

// Signal and tail in turns, block by block, after 30 s of audio: by then the tail
// has decayed far below the smallest normal float.
void tailBesideSignal (benchmark::State& state)
{
    TailDrive signal (false), tail (true);
    for (int b = 0; b < 30 * sampleRate / blockSize; ++b)
    {
        signal.runBlock();
        tail.runBlock();
    }

    double signalSeconds = 0.0, tailSeconds = 0.0;
    for (auto _ : state)
    {
        signal.fillBlock();
        tail.fillBlock();
        signalSeconds += secondsFor ([&] { return signal.processBlock(); });
        const auto seconds = secondsFor ([&] { return tail.processBlock(); });
        tailSeconds += seconds;
        state.SetIterationTime (seconds);
    }

    const auto frames = static_cast<double> (state.iterations() * blockSize);
    state.counters["signal_ns_per_frame"] = 1.0e9 * signalSeconds / frames;
    state.counters["tail_ns_per_frame"] = 1.0e9 * tailSeconds / frames;
    state.counters["tail_vs_signal_percent"] = 100.0 * (tailSeconds / signalSeconds - 1.0);
}
} // namespace

BENCHMARK (tailBesideSignal)->UseManualTime();

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
