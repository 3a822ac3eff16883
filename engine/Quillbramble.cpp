#include "engine/Quillbramble.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

namespace ostra
{
namespace
{
constexpr float ringSeconds = 8.0f;
constexpr float startSeconds = 2.0f;
constexpr int minimumDistance = 10;
}

Quillbramble::Quillbramble (Parameters initial, std::shared_ptr<ExchangeBuffer> buffer)
    : exchangeBuffer (std::move (buffer)),
      parameters (initial)
{
    ring.setWriteIndex (2 * sampleRate);
    updateParameters (initial);
}

int Quillbramble::ringSlotsFor (int sampleRate) noexcept
{
    // Below 2 Hz the ring cannot hold the minimum distance of 10 slots (at 0 Hz there
    // is no ring at all), and past about 134 MHz a slot plus a distance, as a frozen
    // pointer's write index is formed, overflows an int.
    const auto slots = static_cast<double> (ringSeconds * static_cast<float> (sampleRate));

    if (sampleRate < minimumSampleRate || slots > std::numeric_limits<int>::max() / 2)
        return 0;

    return static_cast<int> (slots);
}

bool Quillbramble::prepare (int newSampleRate)
{
    const auto slots = ringSlotsFor (newSampleRate);

    if (slots == 0 || ! ring.resize (slots))
        return false;

    const auto f = static_cast<float> (newSampleRate);
    sampleRate = newSampleRate;
    const auto start = static_cast<int> (startSeconds * f);
    ring.setWriteIndex (start);
    motion.windowLength = static_cast<float> (start);
    heads.setPlacement (offsetSamples, ring.getCapacity());

    feedbackFilters.setSampleRate (f);
    return true;
}

void Quillbramble::updateParameters (Parameters p)
{
    parameters = p;
    const auto capacity = ring.getCapacity();

    const auto f = static_cast<float> (sampleRate);
    auto h = (f / 1000.0f) * (p.bufferSize * 1000.0f);
    h = std::min (h, static_cast<float> (capacity - 1));
    h = h >= minimumDistance ? h : static_cast<float> (minimumDistance); // a NaN too, before it meets an int
    const auto n = static_cast<int> (h);

    // While frozen the write index is re-anchored on every block, n slots ahead of
    // the stopped read pointer. A ring that could not be allocated has no slots.
    if (p.freeze && capacity > 0)
    {
        motion.windowLength = h;
        ring.setWriteIndex ((static_cast<int> (motion.readPointer) + n) % capacity);
    }

    motion.seeking = true;
    targetDistance = n;

    // Smoothed once per block, so the glide time depends on the block size.
    smoothedOffset = static_cast<float> ((1.0 - 0.95f) * p.readOffset + 0.95f * smoothedOffset);
    offsetSamples = static_cast<float> (capacity) * smoothedOffset;
    heads.setPlacement (offsetSamples, capacity);

    // Clamped so that the head loop always stays inside the four heads, before the
    // conversion, which a NaN or a count past an int's range would not survive.
    activeHeads = static_cast<int> (p.headCount >= 1.0f ? std::min (p.headCount, 4.0f) : 1.0f);
    chooseRuns();

    heads.setSpeeds (p.readSpeed, p.headRatio);

    // Equal-power law.
    const auto x = static_cast<float> (2.0 * ((1.0 - static_cast<double> (p.dryWet)) - 0.5));
    dryGain = Stereo (std::sqrt ((1.0f + x) * 0.5f));
    wetGain = Stereo (std::sqrt ((1.0f - x) * 0.5f));
    feedback = Stereo (p.feedback);
}

bool Quillbramble::useInstructionSet (InstructionSet set)
{
    const auto& available = availableInstructionSets();

    if (std::find (available.begin(), available.end(), set) == available.end())
        return false;

    instructionSet = set;
    chooseRuns();
    return true;
}

// The loops for the head count and the freeze, built for the instruction set.
void Quillbramble::chooseRuns() noexcept
{
    const auto& runs = runsFor (instructionSet);
    runFrames = (parameters.freeze ? runs.frozen : runs.playing)[static_cast<size_t> (activeHeads - 1)];
}

// A block of one frame: the one path that the block loops keep exact.
std::array<float, 2> Quillbramble::processStereo (std::array<float, 2> input)
{
    std::array<float, 2> output;
    process (&input[0], &input[1], &output[0], &output[1], 1);
    return output;
}

// The block is cut where a publication falls, so that the runs between need no test
// per frame and publish() finds the state stored.
void Quillbramble::process (const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight, int frames)
{
    for (int done = 0; done < frames;)
    {
        publishIfDue();
        const auto length = std::min (frames - done, framesToPublish);
        runFrames (*this, inputLeft + done, inputRight + done, outputLeft + done, outputRight + done, length);
        framesToPublish -= length;
        done += length;
    }
}

// The first attempt falls on the 1001st frame, then one every 1000 frames.
inline void Quillbramble::publishIfDue() noexcept
{
    if (framesToPublish == 0)
    {
        publish();
        framesToPublish = publishInterval;
    }
}

void Quillbramble::publish() noexcept
{
    if (exchangeBuffer->mutex.try_lock())
    {
        const auto capacity = static_cast<float> (ring.getCapacity());
        auto& v = exchangeBuffer->values;
        v.feedback = parameters.feedback;
        v.dryWet = parameters.dryWet;
        v.startPosition = motion.readPointer / capacity;
        v.loopFraction = static_cast<float> (targetDistance) / capacity;
        v.endPosition = static_cast<float> (ring.getWriteIndex()) / capacity;
        v.readSpeed = parameters.readSpeed;
        v.headRatio = parameters.headRatio;
        v.headCount = parameters.headCount;
        v.headPhase = heads.position (0) / motion.windowLength;
        v.readOffset = parameters.readOffset;
        exchangeBuffer->mutex.unlock();
    }
}

} // namespace ostra
