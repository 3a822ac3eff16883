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

void Renderer::render (juce::PositionableAudioSource& source, juce::int64 tailFrames, const Sink& sink)
{
    const auto sourceFrames = source.getTotalLength();
    const auto totalFrames = sourceFrames + tailFrames;
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    source.prepareToPlay (blockSize, sampleRate);
    source.setNextReadPosition (0);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    for (juce::int64 position = 0; position < totalFrames; position += blockSize)
    {
        const auto frames = static_cast<int> (std::min<juce::int64> (blockSize, totalFrames - position));
        const auto framesOfSource = static_cast<int> (juce::jlimit<juce::int64> (0, frames, sourceFrames - position));

        block.setSize (numChannels, frames, false, false, true);
        block.clear();

        if (framesOfSource > 0)
            source.getNextAudioBlock ({ &block, 0, framesOfSource });

        if (beforeBlock)
            beforeBlock (position);

        processor.processBlock (block, midi);
        sink (block);

        if (onProgress)
            onProgress (static_cast<double> (position + frames) / static_cast<double> (totalFrames));
    }

    processor.releaseResources();
    source.releaseResources();
}
