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
constexpr int bandHalfWidth = 200;

// How often a run of frames that is not settled tests whether it has become so.
constexpr std::ptrdiff_t framesBetweenTests = 64;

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
    windowLength = static_cast<float> (start);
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
        windowLength = h;
        ring.setWriteIndex ((static_cast<int> (readPointer) + n) % capacity);
    }

    seeking = true;
    targetDistance = n;
    targetLength = static_cast<float> (n);
    bandLow = static_cast<float> (n - bandHalfWidth);
    bandHigh = static_cast<float> (n + bandHalfWidth);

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
    using Runs = std::array<Run, 4>;
    static constexpr Runs playingRuns { &runFor<1, false>, &runFor<2, false>, &runFor<3, false>, &runFor<4, false> };
    static constexpr Runs frozenRuns { &runFor<1, true>, &runFor<2, true>, &runFor<3, true>, &runFor<4, true> };
    const auto playedHeads = static_cast<size_t> (activeHeads - 1);
    runFrames = (parameters.freeze ? frozenRuns : playingRuns)[playedHeads];

#if QUILLBRAMBLE_AVX2
    static constexpr Runs playingAvx2 { &runForAvx2<1, false>, &runForAvx2<2, false>, &runForAvx2<3, false>, &runForAvx2<4, false> };
    static constexpr Runs frozenAvx2 { &runForAvx2<1, true>, &runForAvx2<2, true>, &runForAvx2<3, true>, &runForAvx2<4, true> };
    if (instructionSet == InstructionSet::avx2)
        runFrames = (parameters.freeze ? frozenAvx2 : playingAvx2)[playedHeads];
#endif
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

// Counted up to zero from the end, so that the step sets the flags the loop tests.
template <int headCount, bool frozen, bool avx2>
QUILLBRAMBLE_ALWAYS_INLINE void Quillbramble::run (Quillbramble& e, const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight, int frames) noexcept
{
    auto m = e.motion();
    const auto end = static_cast<std::ptrdiff_t> (frames);

    for (auto i = -end; i != 0;)
    {
        if constexpr (! frozen)
        {
            if (const auto settled = e.settledFrames (m, -i); settled > 0)
            {
#if QUILLBRAMBLE_AVX2
                if constexpr (avx2)
                    settledRunForAvx2<headCount> (e, m, inputLeft + end + i, inputRight + end + i, outputLeft + end + i, outputRight + end + i, settled);
                else
#endif
                    settledRunFor<headCount> (e, m, inputLeft + end + i, inputRight + end + i, outputLeft + end + i, outputRight + end + i, settled);
                i += settled;
                continue;
            }
        }

        // Frame by frame, as far as the next test for a settled pointer.
        for (const auto next = std::min (i + framesBetweenTests, std::ptrdiff_t { 0 }); i != next; ++i)
        {
            e.frame<headCount, frozen, avx2> (m, Stereo::load (inputLeft + end + i, inputRight + end + i)).store (outputLeft + end + i, outputRight + end + i);
        }
    }

    e.setMotion (m);
}

// A settled read pointer steps by exactly 1.0f, as the write index does: while neither
// wraps and both steps are exact, the distance between them, and so the window, comes
// out the same on every frame, and the pointer stays settled. A float holds every
// whole number below 2^24, and a step of 1 from a pointer below 2^24 is exact up to
// the next power of two, where the spacing of floats may grow past the pointer's.
inline std::ptrdiff_t Quillbramble::settledFrames (const Motion& m, std::ptrdiff_t frames) const noexcept
{
    constexpr int exactLimit = 1 << 24;
    const auto capacity = ring.getCapacity();
    const auto writeIndex = static_cast<float> (m.writeIndex);

    if (! m.hasLeftBand || capacity > exactLimit || ! (m.readPointer <= writeIndex) || ! inBand (writeIndex - m.readPointer))
        return 0;

    // The pointer stays below the write index, so below capacity - 1, and the write
    // index reaches the end of the ring at the earliest on the last of these frames.
    // So the frames of the stretch need no test for a wrap, of the ring's write or of a read.
    const auto exactSteps = static_cast<std::ptrdiff_t> (nextPowerOfTwo (m.readPointer) - m.readPointer);
    return std::min ({ frames, capacity - 1 - m.writeIndex, exactSteps, heads.framesInRing (m.readPointer, writeIndex - m.readPointer) });
}

// The power of two above a positive float (Sterbenz: the difference to it is exact).
inline float Quillbramble::nextPowerOfTwo (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    bits = (bits & 0x7f800000u) + 0x00800000u;
    float power;
    std::memcpy (&power, &bits, sizeof power);
    return power;
}

template <int headCount>
void Quillbramble::settledRunFor (Quillbramble& e, Motion& m, const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight, std::ptrdiff_t frames) noexcept
{
    e.runSettled<headCount, false> (m, inputLeft, inputRight, outputLeft, outputRight, frames);
}

#if QUILLBRAMBLE_AVX2
template <int headCount>
void Quillbramble::settledRunForAvx2 (Quillbramble& e, Motion& m, const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight, std::ptrdiff_t frames) noexcept
{
    e.runSettled<headCount, true> (m, inputLeft, inputRight, outputLeft, outputRight, frames);
}
#endif

// The motion is copied in and out, so that it stays in registers through the loop.
template <int headCount, bool avx2>
QUILLBRAMBLE_ALWAYS_INLINE void Quillbramble::runSettled (Motion& motion, const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight, std::ptrdiff_t frames) noexcept
{
    auto m = motion;
    m.windowLength = static_cast<float> (m.writeIndex) - m.readPointer;
    m.pointerSpeed = 1.0f;
    m.seeking = false;

    for (auto i = -frames; i != 0; ++i)
    {
        m.readPointer = m.readPointer + 1.0f;
        play<headCount, false, avx2, true> (m, Stereo::load (inputLeft + frames + i, inputRight + frames + i)).store (outputLeft + frames + i, outputRight + frames + i);
    }

    motion = m;
}

template <int headCount, bool frozen>
void Quillbramble::runFor (Quillbramble& e, const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight, int frames) noexcept
{
    run<headCount, frozen, false> (e, inputLeft, inputRight, outputLeft, outputRight, frames);
}

#if QUILLBRAMBLE_AVX2
template <int headCount, bool frozen>
void Quillbramble::runForAvx2 (Quillbramble& e, const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight, int frames) noexcept
{
    run<headCount, frozen, true> (e, inputLeft, inputRight, outputLeft, outputRight, frames);
}
#endif

template <int headCount, bool frozen, bool avx2>
QUILLBRAMBLE_ALWAYS_INLINE Stereo Quillbramble::frame (Motion& m, Stereo input) noexcept
{
    // Frozen, the read pointer stands where it stopped while its speed decays.
    if constexpr (frozen)
        m.pointerSpeed = 0.9999f * m.pointerSpeed;
    else
        moveReadPointer (m);

    wrapReadPointer (m);
    return play<headCount, frozen, avx2> (m, input);
}

// The heads' read at the moved pointer, mixed, fed back into the ring; `settled`, in a
// stretch found by settledFrames, where no read and no write wraps.
template <int headCount, bool frozen, bool avx2, bool settled>
QUILLBRAMBLE_ALWAYS_INLINE Stereo Quillbramble::play (Motion& m, Stereo inputFrame) noexcept
{
    // A NaN or an infinity would otherwise reach the feedback filter's memory and the
    // ring, and nothing ever clears them again: the instance would stay silent.
    const auto input = inputFrame.finiteOrZero();
    const auto wet = heads.play<headCount, avx2, settled> (m.headPositions, ring, m.readPointer, m.windowLength);

    // Everything mixed here is finite. Input plus feedback may overflow to an
    // infinity, which the high-pass passes on but never turns into a NaN: clipping by
    // min and max is exact for both.
    const auto mixed = dryGain * input + wetGain * wet;
    const auto toRing = feedbackFilters.highPass (input + feedback * mixed, m.filterMemory).clipped();

    if constexpr (settled)
        m.writeIndex = ring.writeInside (m.writeIndex, toRing.left(), toRing.right());
    else if constexpr (! frozen)
        m.writeIndex = ring.writeAfter (m.writeIndex, toRing.left(), toRing.right());

    return mixed.clipped();
}

Quillbramble::Motion Quillbramble::motion() const noexcept
{
    return { readPointer, pointerSpeed, windowLength, seeking, hasLeftBand,
             ring.getWriteIndex(), feedbackFilters.state, heads.loadPositions() };
}

void Quillbramble::setMotion (const Motion& m) noexcept
{
    readPointer = m.readPointer;
    pointerSpeed = m.pointerSpeed;
    windowLength = m.windowLength;
    seeking = m.seeking;
    hasLeftBand = m.hasLeftBand;
    ring.setWriteIndex (static_cast<int> (m.writeIndex));
    feedbackFilters.state = m.filterMemory;
    heads.storePositions (m.headPositions);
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

// (1 - 0.999f) times the speed the read pointer is drawn toward.
inline double Quillbramble::speedTarget (float distance, bool isSeeking) const noexcept
{
    if (! isSeeking)
        return towardUnity;
    return distance > targetLength   ? towardFast
           : distance < targetLength ? towardSlow
                                     : towardUnity;
}

inline bool Quillbramble::inBand (float distance) const noexcept
{
    return distance > bandLow && ! (distance >= bandHigh); // < bandHigh, as a distance is never NaN: the bound stays in memory
}

inline void Quillbramble::moveReadPointer (Motion& m) const noexcept
{
    const auto writeIndex = static_cast<float> (m.writeIndex);
    const auto d = m.readPointer <= writeIndex ? writeIndex - m.readPointer
                                               : writeIndex - (m.readPointer - static_cast<float> (ring.getCapacity()));
    m.windowLength = d;

    // Once the distance enters the band around the target, seeking stops; the speed
    // snaps to exactly 1 if the distance was outside the band at some time, and is
    // only smoothed toward its target otherwise.
    const auto isInBand = inBand (d);

    if (isInBand && m.hasLeftBand) [[likely]] // a settled pointer, the usual case
        m.pointerSpeed = 1.0f;
    else
        m.pointerSpeed = static_cast<float> (speedTarget (d, m.seeking) + 0.999f * m.pointerSpeed);

    if (isInBand)
        m.seeking = false;
    else
        m.hasLeftBand = true;

    m.readPointer = m.readPointer + m.pointerSpeed;
}

// Each head wraps the read pointer before reading; nothing in the head loop moves
// the pointer, so one wrap per frame is the same. The pointer's speed is never
// negative: it can run past the end of the ring, never before its start.
inline void Quillbramble::wrapReadPointer (Motion& m) const noexcept
{
    const auto capacity = static_cast<float> (ring.getCapacity());
    while (m.readPointer >= capacity)
        m.readPointer -= capacity;
}
} // namespace ostra
