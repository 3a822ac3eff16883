#pragma once

#include "plugin/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The presets the plug-in ships with, each a whole setting of the seven parameters.
// This table is the one place their values live: the build writes the LV2 bundle's
// presets and the VST3 preset files from it, and the tool renders and the demo starts
// from it. None is a program of the processor, whose one program stays as it is.
namespace factoryPresets
{
struct Preset
{
    // The tool's --preset name, the demo's file name and the end of the LV2 URI.
    const char* key;
    // What hosts list, and the VST3 file's name.
    const char* name;
    // What it does to the sound, in a line.
    const char* sound;
    // Plain values, in the host's order (parameters::Index).
    std::array<float, parameters::count> values;
};

// clang-format off
inline constexpr std::array<Preset, 6> table { {
    //                                                          dry/wet  read speed  buffer  feedback  offset  ratio  heads
    { "glide", "Glide", "one head at the input's pitch 1.5 s behind; a change of Buffer Size bends the pitch while the read pointer glides",
                                                              { 1.0f,    0.0f,       1.5f,   0.2f,     0.0f,   1.0f,  1.0f } },
    { "freeze", "Freeze", "four heads a major chord above the input over 0.5 s; Feedback at 1 freezes the ring and the chord loops on",
                                                              { 0.8f,    0.125f,     0.5f,   0.3f,     0.0f,   2.0f,  4.0f } },
    { "reverse-fan", "Reverse Fan", "four heads play the last 2 s backwards, slowly, each a little faster than the one before",
                                                              { 0.7f,    -0.6f,      2.0f,   0.4f,     0.0f,   1.25f, 4.0f } },
    { "half-speed-tape", "Half-Speed Tape", "one head plays everything at half speed, an octave down, falling behind until it is 3.9 s late",
                                                              { 0.6f,    -0.25f,     3.9f,   0.25f,    0.0f,   1.0f,  1.0f } },
    { "rising-pad", "Rising Pad", "four heads a little above the input (ratio 1.5) at feedback 0.97: what is played hangs on for many seconds, rising a little each pass",
                                                              { 0.9f,    0.015625f,  2.0f,   0.97f,    0.0f,   1.5f,  4.0f } },
    { "wide-fan", "Wide Fan", "four heads fanned a third up, an octave down, an octave up and backwards (ratio -2), a second further back in the ring",
                                                              { 0.7f,    0.125f,     1.0f,   0.4f,     -0.125f, -2.0f,  4.0f } },
} };
// clang-format on

// The preset of that key, or null.
const Preset* find (juce::StringRef key);

// The keys, in the table's order, joined by ", ".
juce::String keys();

// The processor's own saved state for the preset: what a processor with these values
// saves, byte for byte, and what restoring sets every parameter from.
juce::MemoryBlock stateOf (const Preset&);

// Restores that state, as a host loads a preset.
void load (juce::AudioProcessor&, const Preset&);
} // namespace factoryPresets
