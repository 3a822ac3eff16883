#pragma once

#include "engine/Quillbramble.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>

// The seven parameters in one place: their ids, their ranges and defaults in the
// host's order, the field of the engine's record each fills, the editor ring that
// carries each, and the layout the processor's tree is built from.
namespace parameters
{
namespace id
{
inline constexpr const char* dryWet = "dry_wet";
inline constexpr const char* readSpeed = "read_speed";
inline constexpr const char* bufferSize = "buffer_size";
inline constexpr const char* feedback = "feedback";
inline constexpr const char* readOffset = "read_offset";
inline constexpr const char* headRatio = "head_ratio";
inline constexpr const char* headCount = "nb_head";
} // namespace id

// A parameter's place in the host's order, which is also its place in `table`.
enum Index : std::size_t
{
    dryWet,
    readSpeed,
    bufferSize,
    feedback,
    readOffset,
    headRatio,
    headCount,
    count
};

struct Definition
{
    const char* id;
    const char* name;
    float minimum, maximum, step, skew;
    bool symmetricSkew;
    float defaultValue;
    // The editor's ring that controls it: 1, the outermost control, to 7.
    int ring;
    // Where each block hands its plain value to the engine.
    float ostra::Quillbramble::Parameters::*engineField;
};

// clang-format off
using Record = ostra::Quillbramble::Parameters;
inline constexpr std::array<Definition, count> table { {
    { id::dryWet,     "Dry-Wet",       0.0f,    1.0f, 0.01f,     1.0f,  false, 1.0f, 7, &Record::dryWet },
    { id::readSpeed,  "Read Speed",   -4.0f,    4.0f, 0.000001f, 0.75f, true,  1.0f, 3, &Record::readSpeed },
    { id::bufferSize, "Buffer Size",   0.0001f, 3.9f, 0.0001f,   0.3f,  false, 1.0f, 2, &Record::bufferSize },
    { id::feedback,   "Feedback",      0.0f,    1.0f, 0.00001f,  0.5f,  false, 0.3f, 4, &Record::feedback },
    { id::readOffset, "Heads Offset", -1.0f,    1.0f, 0.00001f,  1.0f,  false, 0.0f, 1, &Record::readOffset },
    { id::headRatio,  "Head Ratio",   -4.0f,    4.0f, 0.0001f,   0.75f, true,  1.0f, 5, &Record::headRatio },
    { id::headCount,  "Head Number",   1.0f,    4.0f, 1.0f,      1.0f,  false, 1.0f, 6, &Record::headCount },
} };
// clang-format on

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

// Sets a parameter to a value in its own units, as a host or a control would: through
// the normalised scale, snapped, with its listeners told.
void setPlainValue (juce::RangedAudioParameter&, float value);
void setPlainValue (const juce::AudioProcessorValueTreeState&, const char* parameterId, float value);
} // namespace parameters
