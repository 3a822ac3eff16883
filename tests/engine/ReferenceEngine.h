#pragma once

#include "engine/Quillbramble.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

// A plain frame-by-frame model of the engine, written step by step with no
// precomputation, hoisting or guard slot: the optimised engine must match it bit
// for bit.
class ReferenceEngine
{
public:
    using Parameters = ostra::Quillbramble::Parameters;
    ostra::ExchangeBuffer::Values published {};
    bool mutexHeld = false; // a publication that falls while the editor holds the lock is skipped

    float headPosition (int k) const { return position[k]; }

    explicit ReferenceEngine (Parameters p)
    {
        prepare (44100);
        readPointer = 0.0f;
        update (p);
    }

    void prepare (int rate)
    {
        if (rate < 2)
            return;
        sampleRate = rate;
        const auto f = static_cast<float> (rate);
        writeIndex = static_cast<int> (2.0f * f);
        windowLength = static_cast<float> (static_cast<int> (2.0f * f));
        const auto slots = static_cast<size_t> (8.0f * f);
        left.assign (slots, 0.0f);
        right.assign (slots, 0.0f);
        // The arrays hold one slot more than is used: 44100 gives 352800 slots and a capacity of
        // 352799. Indices wrap at capacity, so the last slot is neither written nor read.
        capacity = static_cast<int> (slots) - 1;
        for (size_t c = 0; c < 2; ++c)
        {
            const auto omega = static_cast<float> (static_cast<double> (cutoff[c]) * 2.0 * M_PI);
            // One-pole low-pass coefficient, about 0.00284 for 20 Hz at 44100. process subtracts
            // the low-passed signal, which leaves a high-pass in the feedback path.
            coefficient[c] = 1.0f / (f / omega + 1.0f);
        }
    }

    void update (Parameters p)
    {
        params = p;
        const auto f = static_cast<float> (sampleRate);
        float h = (f / 1000.0f) * (p.bufferSize * 1000.0f);
        if (h > static_cast<float> (capacity - 1))
            h = static_cast<float> (capacity - 1);
        if (h < 10.0f)
            h = 10.0f;
        const int n = static_cast<int> (h);
        if (p.freeze)
        {
            // The read pointer stands still during a freeze, so the write index is placed n slots
            // ahead of it. When writing resumes, the distance is already on target.
            windowLength = h;
            writeIndex = (static_cast<int> (readPointer) + n) % capacity;
        }
        seeking = true;
        targetDistance = n;
        // Moves 5% of the way per call, not per frame: with readOffset at 1, the first two calls
        // give 0.05 and 0.0975. Both engines therefore need the same number of updates.
        smoothedOffset = static_cast<float> ((1.0 - 0.95f) * p.readOffset + 0.95f * smoothedOffset);
        offsetSamples = static_cast<float> (capacity) * smoothedOffset;
        activeHeads = static_cast<int> (p.headCount);
        const float m = p.readSpeed, r = p.headRatio;
        speed[0] = m;
        speed[1] = m * r;
        speed[2] = (m * r) * r;
        speed[3] = r * ((m * r) * r);
    }

    std::array<float, 2> process (std::array<float, 2> in)
    {
        for (auto& x : in)
            if (! std::isfinite (x))
                x = 0.0f;

        if (publishCounter == 1000)
        {
            publishCounter = 0;
            const auto cap = static_cast<float> (capacity);
            if (! mutexHeld)
                published = { params.feedback, params.dryWet, readPointer / cap,
                              static_cast<float> (targetDistance) / cap, static_cast<float> (writeIndex) / cap,
                              params.readSpeed, params.headRatio, params.headCount,
                              position[0] / windowLength, params.readOffset };
        }
        publishCounter += 1;

        if (params.freeze)
        {
            pointerSpeed = 0.9999f * pointerSpeed;
        }
        else
        {
            float d;
            if (readPointer <= static_cast<float> (writeIndex))
                d = static_cast<float> (writeIndex) - readPointer;
            else
                d = static_cast<float> (writeIndex) - (readPointer - static_cast<float> (capacity));
            windowLength = d;
            double target = 1.0;
            if (d > static_cast<float> (targetDistance) && seeking)
                target = 2.0;
            else if (d < static_cast<float> (targetDistance) && seeking)
                target = 0.25;
            pointerSpeed = static_cast<float> ((1.0 - 0.999f) * target + 0.999f * pointerSpeed);
            const int lo = targetDistance - 200, hi = targetDistance + 200;
            if (d > static_cast<float> (lo) && d < static_cast<float> (hi))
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

        std::array<float, 2> wet {};
        for (int c = 0; c < 2; ++c)
        {
            const float L = static_cast<float> (static_cast<int> (windowLength));
            float acc = 0.0f;
            for (int k = 0; k < activeHeads; ++k)
            {
                const float t = position[k] + speed[k];
                if (t > L)
                    position[k] = 0.0f;
                else if (t < 0.0f)
                    position[k] = L;
                else
                    position[k] = t;

                float g = 1.0f - 0.5f * std::log (std::fabs (speed[k]) + 0.01f);
                if (g > 2.0f)
                    g = 2.0f;

                while (readPointer < 0.0f)
                    readPointer += static_cast<float> (capacity);
                while (readPointer >= static_cast<float> (capacity))
                    readPointer -= static_cast<float> (capacity);

                double p = static_cast<double> (offsetSamples) + static_cast<double> (readPointer + position[k]);
                while (p < 0.0)
                    p += static_cast<double> (capacity);
                while (p >= static_cast<double> (capacity))
                    p -= static_cast<double> (capacity);

                const auto& channel = c == 0 ? left : right;
                const int i = static_cast<int> (p);
                const float a = static_cast<float> (p - static_cast<double> (i));
                const int j = i + 1 == capacity ? 0 : i + 1;
                acc += g * (a * channel[static_cast<size_t> (j)] + (1.0f - a) * channel[static_cast<size_t> (i)]);
            }
            wet[static_cast<size_t> (c)] = acc / static_cast<float> (activeHeads);
        }

        const float x = static_cast<float> (2.0 * ((1.0 - static_cast<double> (params.dryWet)) - 0.5));
        const float dryGain = std::sqrt ((1.0f + x) * 0.5f);
        const float wetGain = std::sqrt ((1.0f - x) * 0.5f);

        std::array<float, 2> out {}, toRing {};
        for (size_t c = 0; c < 2; ++c)
        {
            out[c] = dryGain * in[c] + wetGain * wet[c];
            const float v = in[c] + params.feedback * out[c];
            state[c] = coefficient[c] * v + (1.0f - coefficient[c]) * state[c];
            state[c] = std::clamp (state[c], -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
            toRing[c] = clip (v - state[c]);
            out[c] = clip (out[c]);
        }

        if (! params.freeze)
        {
            writeIndex = (writeIndex + 1) % capacity;
            left[static_cast<size_t> (writeIndex)] = toRing[0];
            right[static_cast<size_t> (writeIndex)] = toRing[1];
        }
        return out;
    }

private:
    static float clip (float x) { return x <= -1.0f ? -1.0f : (x >= 1.0f ? 1.0f : x); }

    Parameters params {};
    int sampleRate = 44100, capacity = 0, writeIndex = 0, targetDistance = 0, activeHeads = 0, publishCounter = 0;
    std::vector<float> left, right;
    float readPointer = 0.0f, pointerSpeed = 1.0f, windowLength = 0.0f, smoothedOffset = 0.0f, offsetSamples = 0.0f;
    bool seeking = true, hasLeftBand = false;
    float position[4] {}, speed[4] {};
    float state[2] {}, coefficient[2] {};
    const float cutoff[2] { 20.0f, 50.0f };
};
