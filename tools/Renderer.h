#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

class QuillbrambleProcessor;

// Runs a processor over a source the way a host plays a track through it: the bus
// layout set for the source's channels, prepared for its rate, then one block after
// another in place, first the source and then silence for the tail. Every processed
// block goes to the sink.
class Renderer
{
public:
    // Fills the block from its start and returns the frames it filled: fewer than
    // the block holds once the source has ended.
    using Source = std::function<int (juce::AudioBuffer<float>&)>;
    using Sink = std::function<void (const juce::AudioBuffer<float>&)>;

    // A common host block size.
    static constexpr int defaultBlockSize = 512;

    Renderer (QuillbrambleProcessor&, int numChannels, double sampleRate, int blockSize);

    // The tail starts where the source ends, whatever its expected length (which only
    // sizes the progress); returns the frames the source gave.
    juce::int64 render (const Source&, juce::int64 expectedSourceFrames, juce::int64 tailFrames, const Sink&);

    static Source fromBuffer (const juce::AudioBuffer<float>&);

    // Called before each block with the position of its first frame: parameters set
    // here apply from that block on, as automation from a host would.
    std::function<void (juce::int64)> beforeBlock;

    // Called after each block with the fraction of the frames done.
    std::function<void (double)> onProgress;

private:
    QuillbrambleProcessor& processor;
    int numChannels;
    double sampleRate;
    int blockSize;
};
