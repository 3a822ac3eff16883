#include "engine/Quillbramble.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// The engine's frame loops: how a block is run, frame by frame or in settled
// stretches, for each head count, freeze and instruction set.
namespace ostra
{
namespace
{
// How often a run of frames that is not settled tests whether it has become so.
constexpr std::ptrdiff_t framesBetweenTests = 64;

// Pointer-speed smoothing toward a target: (1 - 0.999f) * target in double,
// one constant per target speed.
constexpr double speedStep = 1.0 - 0.999f;
constexpr double towardFast = speedStep * 2.0;
constexpr double towardSlow = speedStep * 0.25;
constexpr double towardUnity = speedStep * 1.0;
} // namespace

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
