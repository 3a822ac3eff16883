#pragma once

#include "engine/ExchangeBuffer.h"
#include "engine/Quillbramble.h"
#include "plugin/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

// The object the host drives: seven parameters, one engine run over each block in
// place, mono or stereo.
class QuillbrambleProcessor : public juce::AudioProcessor
{
public:
    // Which thread calls each operation. The host's threads other than the audio
    // thread are "a host thread"; the message thread is the editor's.

    // A host thread (the binding's factory).
    QuillbrambleProcessor();
    ~QuillbrambleProcessor() override;

    // Any thread.
    const juce::String getName() const override;

    // A host thread, while the audio thread is stopped.
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    // False after a prepare at a rate it can run at whose ring the memory could not
    // hold: blocks are then silence until a prepare succeeds. Any thread.
    bool isReadyToPlay() const noexcept;
    // A host thread, while the audio thread is stopped.
    void releaseResources() override;

    // The audio thread.
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    // Any thread.
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    // Defined with the editor (editor/PluginEditor.cpp): this side does not include it.
    // The message thread; hasEditor, any thread.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    // A host thread.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    // A host thread (the tree takes its own lock for the copy).
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // A host thread, while the audio thread is stopped.
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    juce::AudioProcessorValueTreeState valueTreeState;
    std::shared_ptr<ostra::ExchangeBuffer> exchangeBuffer;

private:
    // The tree's current plain values, in the host's order (parameters::Index).
    using RawValues = std::array<const std::atomic<float>*, parameters::count>;

    static RawValues findRawValues (const juce::AudioProcessorValueTreeState&) noexcept;
    ostra::Quillbramble::Parameters readParameters (const ostra::Quillbramble::Parameters& previous) const noexcept;
    void processMono (float* samples, int frames) noexcept;

    // Declared after the tree and the exchange buffer: the engine is built from them
    // and destroyed first.
    ostra::Quillbramble::Parameters engineParameters;
    ostra::Quillbramble engine;

    // The record the last block gave the engine.
    ostra::Quillbramble::Parameters blockParameters;

    // Looked up by id once, not per block: seven lookups cost the audio thread as
    // much as a tenth of what the processor adds to the engine.
    RawValues rawValues;

    // The mono layout runs the engine's right channel on silence and throws its output
    // away, here: a longer block is processed in pieces of this length.
    static constexpr int monoPiece = 512;
    std::array<float, monoPiece> discardedRight {};

    bool ringReady;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillbrambleProcessor)
};
