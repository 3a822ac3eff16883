#include "tools/Renderer.h"

#include "plugin/PluginProcessor.h"

#include <algorithm>

Renderer::Renderer (QuillbrambleProcessor& processorToRun, int channels, double rate, int frames)
    : processor (processorToRun), numChannels (channels), sampleRate (rate), blockSize (frames)
{
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);

    if (! processor.setBusesLayout (layout))
        juce::ConsoleApplication::fail ("the processor takes mono or stereo audio, not "
                                        + juce::String (numChannels) + " channels");
}

juce::int64 Renderer::render (const Source& source, juce::int64 expectedSourceFrames, juce::int64 tailFrames,
                              const Sink& sink)
{
    // Unknown until the source gives less than a whole block.
    juce::int64 sourceFrames = -1;
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // The rate was checked, memory too, but what was free then may have gone since.
    if (! processor.isReadyToPlay())
        juce::ConsoleApplication::fail ("cannot render at " + juce::String (sampleRate) + " Hz: the memory for the "
                                        + "processor's eight-second ring cannot be had");

    for (juce::int64 position = 0;;)
    {
        block.setSize (numChannels, blockSize, false, false, true);
        block.clear();

        if (sourceFrames < 0)
            if (const auto got = source (block); got < blockSize)
                sourceFrames = position + got;

        const auto frames = sourceFrames < 0 ? blockSize
                                             : static_cast<int> (std::min<juce::int64> (blockSize, sourceFrames + tailFrames - position));

        if (frames <= 0)
            break;

        block.setSize (numChannels, frames, true, false, true);

        if (beforeBlock)
            beforeBlock (position);

        processor.processBlock (block, midi);
        sink (block);
        position += frames;

        if (onProgress)
        {
            // In doubles, which no expected length, however large, overflows.
            const auto total = static_cast<double> (sourceFrames < 0 ? std::max (position, expectedSourceFrames) : sourceFrames)
                               + static_cast<double> (tailFrames);
            onProgress (static_cast<double> (position) / std::max (total, static_cast<double> (position)));
        }
    }

    processor.releaseResources();
    return sourceFrames;
}

Renderer::Source Renderer::fromBuffer (const juce::AudioBuffer<float>& buffer)
{
    // The buffer is held by reference, so it must outlive the source; position is kept inside the
    // lambda from call to call.
    return [&buffer, position = 0] (juce::AudioBuffer<float>& block) mutable {
        const auto frames = std::min (block.getNumSamples(), buffer.getNumSamples() - position);

        for (int c = 0; c < block.getNumChannels(); ++c)
            block.copyFrom (c, 0, buffer, c, position, frames);

        position += frames;
        return frames;
    };
}
