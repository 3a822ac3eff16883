#include "plugin/PluginProcessor.h"

#include "plugin/StateBlock.h"
#include "plugin/StateRestore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// What the engine runs with from prepareToPlay until the first block brings the
// live values.
// clang-format off
constexpr ostra::Quillbramble::Parameters startParameters { .freeze = false, .dryWet = 0.5f, .bufferSize = 0.01f,
                                                            .readSpeed = 0.1f, .feedback = 0.1f, .headCount = 0.0f,
                                                            .headRatio = 0.0f, .readOffset = 0.0f };
// clang-format on

// The rate is truncated to an int, an undefined conversion for a rate that is not
// finite or does not fit; the engine says which of the others it can build a ring for.
bool isUsableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate)
           && sampleRate >= ostra::Quillbramble::minimumSampleRate
           && sampleRate <= static_cast<double> (std::numeric_limits<int>::max())
           && ostra::Quillbramble::ringSlotsFor (static_cast<int> (sampleRate)) > 0;
}
} // namespace

QuillbrambleProcessor::QuillbrambleProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "Parameters", parameters::createLayout()),
      exchangeBuffer (std::make_shared<ostra::ExchangeBuffer>()),
      engineParameters (startParameters),
      engine (engineParameters, exchangeBuffer),
      blockParameters (startParameters),
      rawValues (findRawValues (valueTreeState)),
      ringReady (engine.hasRing())
{
}

QuillbrambleProcessor::~QuillbrambleProcessor() = default;

const juce::String QuillbrambleProcessor::getName() const
{
    return "Quillbramble";
}

void QuillbrambleProcessor::prepareToPlay (double sampleRate, int)
{
    if (! isUsableSampleRate (sampleRate))
        return;

    // A usable rate whose ring the memory cannot hold leaves the old ring, at its old
    // rate, which no block may play: until a prepare succeeds, every block is silence.
    ringReady = engine.prepare (static_cast<int> (sampleRate));
    engine.updateParameters (engineParameters);
}

bool QuillbrambleProcessor::isReadyToPlay() const noexcept
{
    return ringReady;
}

void QuillbrambleProcessor::releaseResources()
{
}

QuillbrambleProcessor::RawValues QuillbrambleProcessor::findRawValues (const juce::AudioProcessorValueTreeState& tree) noexcept
{
    RawValues values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = tree.getRawParameterValue (parameters::table[i].id);

    return values;
}

// The parameters never hold a value that is not finite, but the engine's positions
// would leave the ring with one: a value that is not is replaced by the one the previous
// block ran with.
ostra::Quillbramble::Parameters QuillbrambleProcessor::readParameters (const ostra::Quillbramble::Parameters& previous) const noexcept
{
    auto record = previous;

    for (size_t i = 0; i < parameters::count; ++i)
    {
        const auto field = parameters::table[i].engineField;
        record.*field = finiteOr (rawValues[i]->load(), previous.*field);
    }

    record.freeze = record.feedback >= 1.0f;
    return record;
}

void QuillbrambleProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto channels = getTotalNumInputChannels();

    // A careless host may hand over a buffer without the channels the layout promises:
    // such a block is left as it came, and the engine does not move. Channels beyond
    // the layout are not ours and stay as they are.
    if (buffer.getNumChannels() < channels)
        return;

    if (! ringReady)
    {
        for (int c = 0; c < channels; ++c)
            buffer.clear (c, 0, buffer.getNumSamples());
        return;
    }

    const juce::ScopedNoDenormals noDenormals;

    blockParameters = readParameters (blockParameters);
    engine.updateParameters (blockParameters);

    const auto frames = buffer.getNumSamples();

    if (channels == 2)
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);
        engine.process (left, right, left, right, frames);
    }
    else
    {
        processMono (buffer.getWritePointer (0), frames);
    }
}

void QuillbrambleProcessor::processMono (float* samples, int frames) noexcept
{
    static constexpr std::array<float, monoPiece> silence {};

    for (int done = 0; done < frames; done += monoPiece)
    {
        const auto length = std::min (monoPiece, frames - done);
        engine.process (samples + done, silence.data(), samples + done, discardedRight.data(), length);
    }
}

double QuillbrambleProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool QuillbrambleProcessor::acceptsMidi() const
{
    return false;
}

bool QuillbrambleProcessor::producesMidi() const
{
    return false;
}

bool QuillbrambleProcessor::isMidiEffect() const
{
    return false;
}

int QuillbrambleProcessor::getNumPrograms()
{
    return 1;
}

int QuillbrambleProcessor::getCurrentProgram()
{
    return 0;
}

void QuillbrambleProcessor::setCurrentProgram (int)
{
}

const juce::String QuillbrambleProcessor::getProgramName (int)
{
    // The VST3 wrapper publishes a program list, and VST3 validators fail a program
    // without a name; the LV2 wrapper exports the program as a preset, which hosts
    // would list as a blank line.
    const auto published = wrapperType == wrapperType_VST3 || wrapperType == wrapperType_LV2;
    return published ? "Default" : "";
}

void QuillbrambleProcessor::changeProgramName (int, const juce::String&)
{
}

void QuillbrambleProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    StateBlock::write (valueTreeState.copyState(), destData);
}

void QuillbrambleProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    StateRestore::apply (valueTreeState, StateBlock::read (data, sizeInBytes));
}

bool QuillbrambleProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuillbrambleProcessor();
}
