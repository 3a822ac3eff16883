/*
 * Sets a processor's parameters by id, reads them back and builds the engine record that should
 * follow from them, with helpers for the audio side of a test. Values go in through setPlain and
 * come out through plain, on the parameter's own scale, not the normalised 0..1. Since
 * expectedRecord reads the live values, call it after the last change.
 */
#pragma once

#include "plugin/PluginProcessor.h"

#include <cmath>

// Drives a processor the way a host does: parameters by id, blocks of test signal.
namespace harness
{
inline juce::RangedAudioParameter& parameter (const QuillbrambleProcessor& processor, const char* id)
{
    // getParameter returns null for an unknown id, so the id must name an existing parameter.
    return *processor.valueTreeState.getParameter (id);
}

inline void setPlain (QuillbrambleProcessor& processor, const char* id, float value)
{
    parameters::setPlainValue (processor.valueTreeState, id, value);
}

inline float plain (const QuillbrambleProcessor& processor, const char* id)
{
    return processor.valueTreeState.getRawParameterValue (id)->load();
}

// The record the engine should receive for the processor's current values.
inline ostra::Quillbramble::Parameters expectedRecord (const QuillbrambleProcessor& processor)
{
    ostra::Quillbramble::Parameters record {};
    record.dryWet = plain (processor, "dry_wet");
    record.bufferSize = plain (processor, "buffer_size");
    record.readSpeed = plain (processor, "read_speed");
    record.feedback = plain (processor, "feedback");
    record.headCount = plain (processor, "nb_head");
    record.headRatio = plain (processor, "head_ratio");
    record.readOffset = plain (processor, "read_offset");
    // Freeze has no parameter of its own: feedback 1.0 sets it, 0.99 does not.
    record.freeze = record.feedback >= 1.0f;
    return record;
}

// Every sample finite and within -1..1.
inline bool isClean (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // NaN compares false with everything, so the magnitude test alone would let it
            // through. Exactly 1 or -1 passes.
            const auto x = buffer.getSample (c, i);
            if (! std::isfinite (x) || std::abs (x) > 1.0f)
                return false;
        }
    return true;
}

inline void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    // nextFloat gives 0 up to but not including 1, so samples run from -0.5 to just under 0.5.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
}
} // namespace harness
