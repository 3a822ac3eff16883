#include "engine/Quillbramble.h"

#include <algorithm>
#include <cmath>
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
    constexpr int bandHalfWidth = 200;

    // Pointer-speed smoothing toward a target: (1 - 0.999f) * target in double,
    // one constant per target speed.
    constexpr double speedStep = 1.0 - 0.999f;
    constexpr double towardFast = speedStep * 2.0;
    constexpr double towardSlow = speedStep * 0.25;
    constexpr double towardUnity = speedStep * 1.0;
}

Quillbramble::Quillbramble (Parameters initial, std::shared_ptr<ExchangeBuffer> buffer)
    : exchangeBuffer (std::move (buffer)),
      parameters (initial)
{
    ring.setWriteIndex (2 * sampleRate);
    updateParameters (initial);
}

void Quillbramble::prepare (int newSampleRate)
{
    // Below 2 Hz the ring cannot hold the minimum distance of 10 slots (at 0 Hz there
    // is no ring at all), and past about 268 MHz its slot count overflows an int:
    // such a rate leaves the engine as it was.
    const auto f = static_cast<float> (newSampleRate);
    const auto slots = static_cast<double> (ringSeconds * f);

    if (newSampleRate < minimumSampleRate || slots > std::numeric_limits<int>::max())
        return;

    if (! ring.resize (static_cast<int> (slots)))
        return;

    sampleRate = newSampleRate;
    const auto start = static_cast<int> (startSeconds * f);
    ring.setWriteIndex (start);
    windowLength = static_cast<float> (start);
    heads.setPlacement (offsetSamples, ring.getCapacity());

    feedbackFilters.setSampleRate (f);
}

void Quillbramble::updateParameters (Parameters p)
{
    parameters = p;
    const auto capacity = ring.getCapacity();

    const auto f = static_cast<float> (sampleRate);
    auto h = (f / 1000.0f) * (p.bufferSize * 1000.0f);
    h = std::min (h, static_cast<float> (capacity - 1));
    h = std::max (h, static_cast<float> (minimumDistance));
    const auto n = static_cast<int> (h);

    // While frozen the write index is re-anchored on every block, n slots ahead of
    // the stopped read pointer.
    if (p.freeze)
    {
        windowLength = h;
        ring.setWriteIndex ((static_cast<int> (readPointer) + n) % capacity);
    }

    seeking = true;
    targetDistance = n;
    bandLow = static_cast<float> (n - bandHalfWidth);
    bandHigh = static_cast<float> (n + bandHalfWidth);

    // Smoothed once per block, so the glide time depends on the block size.
    smoothedOffset = static_cast<float> ((1.0 - 0.95f) * p.readOffset + 0.95f * smoothedOffset);
    offsetSamples = static_cast<float> (capacity) * smoothedOffset;
    heads.setPlacement (offsetSamples, capacity);

    // Clamped so that the head loop always stays inside the four heads.
    activeHeads = std::clamp (static_cast<int> (p.headCount), 1, 4);
    static constexpr std::array<Frame, 4> frames { &processFrame<1>, &processFrame<2>, &processFrame<3>, &processFrame<4> };
    frame = frames[static_cast<size_t> (activeHeads - 1)];

    heads.setSpeeds (p.readSpeed, p.headRatio);

    // Equal-power law.
    const auto x = static_cast<float> (2.0 * ((1.0 - static_cast<double> (p.dryWet)) - 0.5));
    dryGain = Stereo (std::sqrt ((1.0f + x) * 0.5f));
    wetGain = Stereo (std::sqrt ((1.0f - x) * 0.5f));
    feedback = Stereo (p.feedback);
}

std::array<float, 2> Quillbramble::processStereo (std::array<float, 2> input)
{
    return frame (*this, input);
}

void Quillbramble::process (const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        const auto out = frame (*this, { inputLeft[i], inputRight[i] });
        outputLeft[i] = out[0];
        outputRight[i] = out[1];
    }
}

// One frame for a fixed number of heads; updateParameters picks the instance.
template <int headCount>
std::array<float, 2> Quillbramble::processFrame (Quillbramble& e, std::array<float, 2> inputFrame) noexcept
{
    // A NaN or an infinity would otherwise reach the feedback filter's memory and the
    // ring, and nothing ever clears them again: the instance would stay silent.
    const auto input = Stereo (inputFrame).finiteOrZero();

    e.publishIfDue();
    e.moveReadPointer();
    e.wrapReadPointer();
    const auto span = static_cast<float> (static_cast<int> (e.windowLength));
    const auto wet = e.heads.play<headCount> (e.ring, e.readPointer, span);

    // Everything mixed here is finite, so clipping by min and max is exact.
    const auto mixed = e.dryGain * input + e.wetGain * wet;
    const auto toRing = e.feedbackFilters.highPass (input + e.feedback * mixed).clipped();

    if (! e.parameters.freeze)
        e.ring.write (toRing.left(), toRing.right());

    return mixed.clipped().toArray();
}

// The first attempt falls on the 1001st frame, then one every 1000 frames.
inline void Quillbramble::publishIfDue() noexcept
{
    if (--framesToPublish < 0)
        publish();
}

void Quillbramble::publish() noexcept
{
    framesToPublish = publishInterval - 1;

    if (exchangeBuffer->mutex.try_lock())
    {
        const auto capacity = static_cast<float> (ring.getCapacity());
        auto& v = exchangeBuffer->values;
        v.feedback = parameters.feedback;
        v.dryWet = parameters.dryWet;
        v.startPosition = readPointer / capacity;
        v.loopFraction = static_cast<float> (targetDistance) / capacity;
        v.endPosition = static_cast<float> (ring.getWriteIndex()) / capacity;
        v.readSpeed = parameters.readSpeed;
        v.headRatio = parameters.headRatio;
        v.headCount = parameters.headCount;
        v.headPhase = heads.position (0) / windowLength;
        v.readOffset = parameters.readOffset;
        exchangeBuffer->mutex.unlock();
    }
}

inline void Quillbramble::moveReadPointer() noexcept
{
    if (parameters.freeze)
    {
        pointerSpeed = 0.9999f * pointerSpeed;
        return;
    }

    const auto writeIndex = static_cast<float> (ring.getWriteIndex());
    const auto d = readPointer <= writeIndex ? writeIndex - readPointer
                                             : writeIndex - (readPointer - static_cast<float> (ring.getCapacity()));
    windowLength = d;

    const auto target = ! seeking ? towardUnity
                      : d > static_cast<float> (targetDistance) ? towardFast
                      : d < static_cast<float> (targetDistance) ? towardSlow
                                                                : towardUnity;
    pointerSpeed = static_cast<float> (target + 0.999f * pointerSpeed);

    // Once the distance enters the band around the target, seeking stops; the speed
    // snaps to exactly 1 only if the distance was outside the band at some time.
    if (d > bandLow && d < bandHigh)
    {
        if (hasLeftBand)
            pointerSpeed = 1.0f;
        seeking = false;
    }
    else
    {
        hasLeftBand = true;
    }

    readPointer = readPointer + pointerSpeed;
}

// Each head wraps the read pointer before reading; nothing in the head loop moves
// the pointer, so one wrap per frame is the same. The pointer's speed is never
// negative: it can run past the end of the ring, never before its start.
inline void Quillbramble::wrapReadPointer() noexcept
{
    const auto capacity = static_cast<float> (ring.getCapacity());
    while (readPointer >= capacity)
        readPointer -= capacity;
}
} // namespace ostra
