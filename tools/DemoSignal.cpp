/*
 * Synthesises a stereo phrase by summing decaying notes into one buffer and scaling the result to
 * a fixed peak. create walks the chord table and, for each chord, has add mix in one long bass
 * note and eight short ones at their start times. The buffer must be cleared first and scaled
 * last, since add sums onto what is already there.
 */
#include "tools/DemoSignal.h"

#include <cmath>
#include <iterator>

namespace
{
// 0.25 * 8 = 2 seconds per chord, so the four chords fill DemoSignal::seconds exactly. Notes past
// the end would be dropped without a message.
constexpr double noteSeconds = 0.25;
constexpr int notesPerChord = 8;
constexpr float peak = 0.4f;

// A minor, F, C and G, as MIDI notes: the bass, then the arpeggio's four notes.
struct Chord
{
    int bass;
    int notes[4];
};

constexpr Chord chords[] {
    { 45, { 57, 60, 64, 69 } },
    { 41, { 57, 60, 65, 69 } },
    { 48, { 55, 60, 64, 67 } },
    { 43, { 55, 59, 62, 67 } },
};

// Up and down the chord, ending high to lead into the next one.
constexpr int pattern[notesPerChord] { 0, 1, 2, 3, 2, 1, 2, 3 };

struct Note
{
    int midiNote;
    double start, length, decay;
    float gain, pan;
};

// Three harmonics with a 5 ms attack and an exponential decay, panned at equal power.
void add (juce::AudioBuffer<float>& buffer, const Note& note)
{
    // Note 57 gives 440 * 2^-1 = 220 Hz. Dividing by 12.0 rather than 12 keeps the fraction of an
    // octave.
    const auto frequency = 440.0 * std::pow (2.0, (note.midiNote - 69) / 12.0);
    const auto first = static_cast<int> (note.start * DemoSignal::sampleRate);
    // Cut at the buffer's end: the last short note starts at 7.75 s, so it gets 12000 of its 38400
    // frames.
    const auto frames = juce::jmin (static_cast<int> (note.length * DemoSignal::sampleRate),
                                    buffer.getNumSamples() - first);
    const auto leftGain = note.gain * std::cos (note.pan * juce::MathConstants<float>::halfPi);
    const auto rightGain = note.gain * std::sin (note.pan * juce::MathConstants<float>::halfPi);

    for (int i = 0; i < frames; ++i)
    {
        const auto t = i / DemoSignal::sampleRate;
        // The ramp starts from zero, so a note begins without a click. A 0.8 s note with a decay
        // of 0.2 has fallen to exp (-4), about 2 percent, when it is cut.
        const auto envelope = juce::jmin (1.0, t / 0.005) * std::exp (-t / note.decay);
        const auto phase = juce::MathConstants<double>::twoPi * frequency * t;
        const auto partials = std::sin (phase) + 0.5 * std::sin (2.0 * phase) + 0.25 * std::sin (3.0 * phase);
        const auto value = static_cast<float> (envelope * partials);
        buffer.addSample (0, first + i, leftGain * value);
        buffer.addSample (1, first + i, rightGain * value);
    }
}
} // namespace

juce::AudioBuffer<float> DemoSignal::create()
{
    juce::AudioBuffer<float> buffer (2, static_cast<int> (seconds * sampleRate));
    buffer.clear();
    const auto chordSeconds = noteSeconds * notesPerChord;

    for (int c = 0; c < static_cast<int> (std::size (chords)); ++c)
    {
        const auto chordStart = c * chordSeconds;
        add (buffer, { chords[c].bass, chordStart, chordSeconds, 1.0, 0.6f, 0.5f });

        for (int n = 0; n < notesPerChord; ++n)
            add (buffer, { chords[c].notes[pattern[n]], chordStart + n * noteSeconds, 0.8, 0.2, 0.4f,
                           n % 2 == 0 ? 0.3f : 0.7f });
    }

    // One gain for both channels keeps their balance: a loudest sample of 1.6 would give 0.25.
    buffer.applyGain (peak / buffer.getMagnitude (0, buffer.getNumSamples()));
    return buffer;
}
