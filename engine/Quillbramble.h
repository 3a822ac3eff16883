#pragma once

#include "engine/ExchangeBuffer.h"
#include "engine/FrameRuns.h"
#include "engine/HeadBank.h"
#include "engine/InstructionSet.h"
#include "engine/OnePoleFilter.h"
#include "engine/RingBuffer.h"
#include "engine/Stereo.h"

#include <array>
#include <cstddef>
#include <memory>

namespace ostra
{
// The multi-head buffer player: input plus feedback runs into an eight-second ring,
// a read pointer trails the write index at the buffer-size distance, and up to four
// heads loop through the span between them.
class Quillbramble
{
public:
    struct Parameters
    {
        bool freeze;
        float dryWet, bufferSize, readSpeed, feedback, headCount, headRatio, readOffset;
    };

    // The thread that owns the engine: the processor's constructor, on a host thread.
    Quillbramble (Parameters, std::shared_ptr<ExchangeBuffer>);

    // Sizes and clears the ring for a new rate. A rate the ring cannot be built for,
    // or whose ring the memory cannot hold, leaves everything as it was and gives false.
    // A host thread, while the audio thread is stopped (it allocates).
    bool prepare (int sampleRate);

    // The frames the ring is built with at a rate (eight seconds' worth), or 0 for a
    // rate prepare ignores whatever the memory. Any thread.
    static int ringSlotsFor (int sampleRate) noexcept;

    // False where even the constructor's ring could not be allocated: then no frame
    // may be processed. The thread that owns the engine.
    bool hasRing() const noexcept { return ring.getCapacity() > 0; }

    // Applies a record; called once per block, before its frames. The audio thread,
    // and the thread that prepares, after prepare.
    void updateParameters (Parameters);

    // One frame in, one frame out, with the record applied last (the constructor
    // applies the first; its head count is clamped to 1 to 4): a block of one frame.
    // The audio thread.
    std::array<float, 2> processStereo (std::array<float, 2> input);

    // `frames` frames from the input arrays into the output arrays, the same however
    // the frames are cut into blocks. An output may be the same array as its input, so
    // that a host's buffer is processed in place. The audio thread.
    void process (const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight, int frames);

    // Runs the following frames with `set`, or returns false, changing nothing, where
    // this build or this machine has no such code. Every set gives the same output.
    // Tests and benchmarks, on the thread that runs the engine, between blocks.
    bool useInstructionSet (InstructionSet set);
    InstructionSet getInstructionSet() const noexcept { return instructionSet; }

    static constexpr int minimumSampleRate = 2;
    static constexpr int publishInterval = 1000;

private:
    friend struct QuillbrambleProbe;
    template <class Ops>
    friend struct FrameLoop;

    // The read pointer's state from frame to frame. A run of frames copies it into
    // locals, where it can live in registers, and back once at the end.
    struct Motion
    {
        float readPointer = 0.0f;
        float pointerSpeed = 1.0f;
        float windowLength = 88200.0f;
        bool seeking = true;
        bool hasLeftBand = false;
    };

    static constexpr int bandHalfWidth = 200;

    void chooseRuns() noexcept;

    void publishIfDue() noexcept;
    void publish() noexcept;

    HeadBank heads;
    int activeHeads = 1;
    int sampleRate = 44100;
    RingBuffer ring { 8 * 44100 };
    Motion motion;
    int targetDistance = 10;
    float smoothedOffset = 0.0f;
    float offsetSamples = 0.0f;
    int framesToPublish = publishInterval; // frames that may run before the next attempt
    std::shared_ptr<ExchangeBuffer> exchangeBuffer;
    OnePoleFilter feedbackFilters { { 20.0f, 50.0f }, 44100.0f };
    Parameters parameters;

    InstructionSet instructionSet = bestInstructionSet();

    // Derived once per block from `parameters`.
    FrameRuns::Run runFrames = nullptr;
    Stereo dryGain;
    Stereo wetGain;
    Stereo feedback;
};
} // namespace ostra
