#pragma once

#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "tests/support/SineSource.h"

// Drives the processor as a host does, with the engine benchmark's work: 512-frame
// stereo blocks at 48 kHz, parameters moved once per block along the same slow path.
// Moving the parameters is the host's work and is kept apart from the block's.
class ProcessorDrive
{
public:
    static constexpr int sampleRate = 48000;
    static constexpr int blockSize = 512;

    explicit ProcessorDrive (int heads)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        set (parameters::id::headCount, static_cast<float> (heads));
        set (parameters::id::dryWet, 0.7f);
        set (parameters::id::feedback, 0.6f);
    }

    float runBlocks (long blocks)
    {
        auto sum = 0.0f;
        for (long b = 0; b < blocks; ++b)
        {
            moveParameters();
            sum += runBlock();
        }
        return sum;
    }

    // What the host does between blocks.
    void moveParameters()
    {
        const auto t = static_cast<float> (block++ % 2000) / 2000.0f;
        set (parameters::id::bufferSize, 0.2f + 0.6f * t);
        set (parameters::id::readSpeed, 0.5f + t);
        set (parameters::id::headRatio, -1.3f + 0.2f * t);
        set (parameters::id::readOffset, 0.1f * t);
    }

    // One block; returns a sum of the output, so that nothing is optimised away.
    float runBlock()
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);

        sine.fill (left, right, blockSize);
        processor.processBlock (buffer, midi);

        auto sum = 0.0f;
        for (int i = 0; i < blockSize; ++i)
            sum += left[i] + right[i];
        return sum;
    }

private:
    void set (const char* id, float value) { parameters::setPlainValue (processor.valueTreeState, id, value); }

    QuillbrambleProcessor processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    long block = 0;
    SineSource sine;
};
