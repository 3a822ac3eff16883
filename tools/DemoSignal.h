#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A short musical phrase made in code, so that the demo needs no file: plucked notes
// arpeggiating four chords over a bass note each, stereo. Clear, separate pitches make
// a glide easy to hear and to see; the busy ring gives a freeze something to hold.
class DemoSignal
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr double seconds = 8.0;

    static juce::AudioBuffer<float> create();
};
