#include "plugin/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "plugin/ParameterRange.h"
#include "plugin/StateBlock.h"
#include "plugin/StateRestore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
struct ParameterDefinition
{
    const char* id;
    const char* name;
    float minimum, maximum, step, skew;
    bool symmetricSkew;
    float defaultValue;
};

// In the host's order.
constexpr ParameterDefinition parameterDefinitions[] {
    { "dry_wet",     "Dry-Wet",      0.0f,    1.0f, 0.01f,     1.0f,  false, 1.0f },
    { "read_speed",  "Read Speed",  -4.0f,    4.0f, 0.000001f, 0.75f, true,  1.0f },
    { "buffer_size", "Buffer Size",  0.0001f, 3.9f, 0.0001f,   0.3f,  false, 1.0f },
    { "feedback",    "Feedback",     0.0f,    1.0f, 0.00001f,  0.5f,  false, 0.3f },
    { "read_offset", "Heads Offset", -1.0f,   1.0f, 0.00001f,  1.0f,  false, 0.0f },
    { "head_ratio",  "Head Ratio",  -4.0f,    4.0f, 0.0001f,   0.75f, true,  1.0f },
    { "nb_head",     "Head Number",  1.0f,    4.0f, 1.0f,      1.0f,  false, 1.0f },
};

// The framework's float parameter, with a range that knows the parameter's value. The
// range is only asked for it after construction, for a value that is not a number.
class Parameter final : public juce::AudioParameterFloat
{
public:
    explicit Parameter (const ParameterDefinition& definition)
        : AudioParameterFloat (juce::ParameterID { definition.id },
                               definition.name,
                               makeParameterRange (definition.minimum, definition.maximum, definition.step, definition.skew,
                                                   definition.symmetricSkew, [this] { return get(); }),
                               definition.defaultValue)
    {
    }
};

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& definition : parameterDefinitions)
        layout.add (std::make_unique<Parameter> (definition));

    return layout;
}

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// What the engine runs with from prepareToPlay until the first block brings the
// live values: freeze, dryWet, bufferSize, readSpeed, feedback, headCount, headRatio,
// readOffset.
constexpr ostra::Quillbramble::Parameters startParameters { false, 0.5f, 0.01f, 0.1f, 0.1f, 0.0f, 0.0f, 0.0f };

// The rate is truncated to an int and the ring holds eight seconds of it: a rate that
// is not finite or too large for that is an undefined conversion, and one below the
// engine's minimum leaves no room for its shortest distance.
bool isUsableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate)
        && sampleRate >= ostra::Quillbramble::minimumSampleRate
        && sampleRate * 8.0 <= static_cast<double> (std::numeric_limits<int>::max());
}
} // namespace

QuillbrambleProcessor::QuillbrambleProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "Parameters", createParameterLayout()),
      exchangeBuffer (std::make_shared<ostra::ExchangeBuffer>()),
      engineParameters (startParameters),
      engine (engineParameters, exchangeBuffer),
      blockParameters (startParameters),
      rawValues (findRawValues (valueTreeState))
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

    engine.prepare (static_cast<int> (sampleRate));
    engine.updateParameters (engineParameters);
}

void QuillbrambleProcessor::releaseResources()
{
}

QuillbrambleProcessor::RawValues QuillbrambleProcessor::findRawValues (const juce::AudioProcessorValueTreeState& tree) noexcept
{
    return { tree.getRawParameterValue ("dry_wet"),  tree.getRawParameterValue ("buffer_size"),
             tree.getRawParameterValue ("read_speed"), tree.getRawParameterValue ("feedback"),
             tree.getRawParameterValue ("head_ratio"), tree.getRawParameterValue ("nb_head"),
             tree.getRawParameterValue ("read_offset") };
}

// The parameters never hold a value that is not finite, but the engine's positions
// would leave the ring with one: a value that is not is replaced by the one the previous
// block ran with.
ostra::Quillbramble::Parameters QuillbrambleProcessor::readParameters (const ostra::Quillbramble::Parameters& previous) const noexcept
{
    const auto dryWet = finiteOr (rawValues.dryWet->load(), previous.dryWet);
    const auto bufferSize = finiteOr (rawValues.bufferSize->load(), previous.bufferSize);
    const auto readSpeed = finiteOr (rawValues.readSpeed->load(), previous.readSpeed);
    const auto feedback = finiteOr (rawValues.feedback->load(), previous.feedback);
    const auto headRatio = finiteOr (rawValues.headRatio->load(), previous.headRatio);
    const auto headCount = finiteOr (rawValues.headCount->load(), previous.headCount);
    const auto readOffset = finiteOr (rawValues.readOffset->load(), previous.readOffset);

    return { feedback >= 1.0f, dryWet, bufferSize, readSpeed, feedback, headCount, headRatio, readOffset };
}

void QuillbrambleProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto channels = getTotalNumInputChannels();

    // A careless host may hand over a buffer without the channels the layout promises:
    // such a block is left as it came, and the engine does not move. Channels beyond
    // the layout are not ours and stay as they are.
    if (buffer.getNumChannels() < channels)
        return;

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

juce::AudioProcessorEditor* QuillbrambleProcessor::createEditor()
{
    return new QuillbrambleEditor (*this);
}

bool QuillbrambleProcessor::hasEditor() const
{
    return true;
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
