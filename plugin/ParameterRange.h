#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A parameter's range: the framework's mapping, skew, step and clamping, with plain
// values that survive their own round trip.
//
// Where the step is fine for a float (read speed: 0.000001 over -4 to 4), a snapped
// value taken to its normalised form and back can land a step or more away. The
// framework's state keeps the value of that round trip, not the value set: the value
// saved would differ from the one the host set, and move again with each save and
// restore. Here a normalised value maps to the framework's value, followed through
// that round trip until it stays put; every value that already does is unchanged.
//
// A normalised value that is not finite, or a plain one that is not a number, is a
// careless host's: it maps to the value in use, which `valueInUse` gives, so that
// setting it leaves the parameter as it was, and a control or listener handed it
// shows that value.
juce::NormalisableRange<float> makeParameterRange (float minimum, float maximum, float step, float skew, bool symmetricSkew,
                                                   std::function<float()> valueInUse);
