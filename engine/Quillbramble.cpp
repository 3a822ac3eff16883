#include "engine/Quillbramble.h"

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

    float clip (float x) noexcept
    {
        return x <= -1.0f ? -1.0f : (x >= 1.0f ? 1.0f : x);
    }

    // A NaN or an infinity would otherwise reach the feedback filter's memory and
    // the ring, and nothing ever clears them again: the instance would stay silent.
    float finiteOrZero (float x) noexcept
    {
        return std::isfinite (x) ? x : 0.0f;
    }

    double wrapInto (double position, double capacity) noexcept
    {
        while (position < 0.0)
            position += capacity;
        while (position >= capacity)
            position -= capacity;
        return position;
    }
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

    for (auto& filter : feedbackFilters)
        filter.setSampleRate (f);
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

    // Clamped so that the head loop always stays inside the four heads.
    activeHeads = std::clamp (static_cast<int> (p.headCount), 1, 4);

    const auto m = p.readSpeed;
    const auto r = p.headRatio;
    heads[0].setSpeed (m);
    heads[1].setSpeed (m * r);
    heads[2].setSpeed ((m * r) * r);
    heads[3].setSpeed (r * ((m * r) * r));

    // Equal-power law.
    const auto x = static_cast<float> (2.0 * ((1.0 - static_cast<double> (p.dryWet)) - 0.5));
    dryGain = std::sqrt ((1.0f + x) * 0.5f);
    wetGain = std::sqrt ((1.0f - x) * 0.5f);
}

std::array<float, 2> Quillbramble::processStereo (std::array<float, 2> frame)
{
    const std::array<float, 2> input { finiteOrZero (frame[0]), finiteOrZero (frame[1]) };

    publishIfDue();
    moveReadPointer();
    wrapReadPointer();
    const auto wet = playActiveHeads();

    std::array<float, 2> output {};
    std::array<float, 2> toRing {};

    for (size_t c = 0; c < 2; ++c)
    {
        const auto mixed = dryGain * input[c] + wetGain * wet[c];
        toRing[c] = clip (feedbackFilters[c].highPass (input[c] + parameters.feedback * mixed));
        output[c] = clip (mixed);
    }

    if (! parameters.freeze)
        ring.write (toRing[0], toRing[1]);

    return output;
}

void Quillbramble::publishIfDue() noexcept
{
    if (publishCounter == publishInterval)
    {
        publishCounter = 0;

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
            v.headPhase = heads[0].position / windowLength;
            v.readOffset = parameters.readOffset;
            exchangeBuffer->mutex.unlock();
        }
    }

    ++publishCounter;
}

void Quillbramble::moveReadPointer() noexcept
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
// the pointer, so one wrap per frame is the same.
void Quillbramble::wrapReadPointer() noexcept
{
    const auto capacity = static_cast<float> (ring.getCapacity());
    while (readPointer < 0.0f)
        readPointer += capacity;
    while (readPointer >= capacity)
        readPointer -= capacity;
}

std::array<float, 2> Quillbramble::playActiveHeads() noexcept
{
    switch (activeHeads)
    {
        case 1:  return playHeads<1>();
        case 2:  return playHeads<2>();
        case 3:  return playHeads<3>();
        default: return playHeads<4>();
    }
}

// Left pass, then right pass: each pass moves every active head once more, so the
// right channel reads each head one step further on than the left.
template <int headsPlayed>
std::array<float, 2> Quillbramble::playHeads() noexcept
{
    const auto span = static_cast<float> (static_cast<int> (windowLength));
    const auto offset = static_cast<double> (offsetSamples);
    const auto capacity = static_cast<double> (ring.getCapacity());
    std::array<float, 2> wet {};

    for (const auto channel : { RingBuffer::left, RingBuffer::right })
    {
        auto sum = 0.0f;

        for (int k = 0; k < headsPlayed; ++k)
        {
            auto& head = heads[static_cast<size_t> (k)];
            head.move (span);
            const auto position = wrapInto (offset + static_cast<double> (readPointer + head.position), capacity);
            sum += head.weight * ring.read (channel, position);
        }

        wet[channel] = sum / static_cast<float> (headsPlayed);
    }

    return wet;
}
} // namespace ostra
