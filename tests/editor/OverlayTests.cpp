/*
 * Renders the whole open editor and checks how its overlay follows the exchange buffer, whose
 * mutex guards the published values. One test publishes by hand and renders while a second thread
 * holds that mutex; the other lets the processor publish by running audio blocks, then probes the
 * picture at known radii and angles.
 */
#include "tests/support/Ink.h"
#include "tests/support/OpenEditor.h"
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
constexpr auto pi = juce::MathConstants<float>::pi;
constexpr int thickBlack = 200; // the overlay's 2-pixel lines, darker than the panel's thin ones

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Without this, a larger second image whose top-left part matches the first would count as
    // equal.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

void publish (ostra::ExchangeBuffer& exchange, ostra::ExchangeBuffer::Values values)
{
    const std::lock_guard<std::mutex> lock (exchange.mutex);
    exchange.values = values;
}

// Holds the exchange buffer's lock on another thread, as the audio side would while
// publishing, and publishes `values` under it.
class AudioSideHolding
{
public:
    // Returns once the thread has the exchange lock and has written the values. Waiting on
    // `changed` gives up `signal` but not the exchange lock, which stays held until the
    // destructor.
    AudioSideHolding (ostra::ExchangeBuffer& exchange, ostra::ExchangeBuffer::Values values)
        : holder ([this, &exchange, values] {
              const std::lock_guard<std::mutex> hold (exchange.mutex);
              exchange.values = values;
              std::unique_lock<std::mutex> lock (signal);
              held = true;
              changed.notify_all();
              changed.wait (lock, [this] { return released; });
          })
    {
        std::unique_lock<std::mutex> lock (signal);
        changed.wait (lock, [this] { return held; });
    }

    ~AudioSideHolding()
    {
        {
            // This lock must end before the join: the holder needs `signal` again to wake, and
            // would otherwise never finish.
            const std::lock_guard<std::mutex> lock (signal);
            released = true;
        }
        changed.notify_all();
        holder.join();
    }

private:
    std::mutex signal;
    std::condition_variable changed;
    bool held = false, released = false;
    // Declared last because the thread starts during construction and uses the members above,
    // which must be initialised by then.
    std::thread holder;
};
} // namespace

TEST (Overlay, AHeldLockRepeatsThePreviousPictureExactly)
{
    OpenEditor open;
    auto& exchange = *open.processor.exchangeBuffer;
    ostra::ExchangeBuffer::Values first {};
    first.dryWet = 0.3f;
    first.headCount = 2.0f;
    publish (exchange, first);
    const auto before = open.render();

    auto second = first;
    second.dryWet = 1.0f;
    second.readSpeed = 1.0f;
    {
        // The render runs on the thread that later releases the lock, so a render that waited for
        // it would hang here.
        const AudioSideHolding audio (exchange, second);
        EXPECT_TRUE (samePixels (open.render(), before));
    }

    // The lock is free again, and the second values now show, so they do make a visible
    // difference.
    EXPECT_FALSE (samePixels (open.render(), before));
}

TEST (Overlay, ShowsWhatTheProcessorRunsWith)
{
    OpenEditor open;
    auto& processor = open.processor;
    harness::setPlain (processor, "dry_wet", 1.0f);
    harness::setPlain (processor, "nb_head", 3.0f);
    harness::setPlain (processor, "head_ratio", 4.0f);
    processor.prepareToPlay (44100.0, 512);

    const auto before = open.render();
    const juce::Point<float> centre { 300.0f, 300.0f };
    EXPECT_LT (ink::near (before, ink::at (centre, 32.5f, 0.0f)), thickBlack); // nothing published yet

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // One block of 512 frames stops short of that frame; the second reaches 1024.
    for (int block = 0; block < 3; ++block) // past the 1001st frame
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    const auto after = open.render();
    for (const auto angle : { 0.0f, pi / 2, pi, 3 * pi / 2 })
        EXPECT_GE (ink::near (after, ink::at (centre, 32.5f, angle)), thickBlack) << "dry/wet circle at " << angle;

    // Needles 0 to 2 black, needle 3 grey, fanned out by the head ratio of 4.
    const float fan[] { 0.0f, 0.125f, 0.3536f, 0.6495f };
    for (int i = 0; i < 4; ++i)
    {
        const auto needle = ink::near (after, ink::at (centre, 96.5f, pi - 2 * pi * fan[i]));
        if (i < 3)
            EXPECT_GE (needle, thickBlack) << "needle " << i;
        else
            EXPECT_LT (needle, 80) << "needle " << i;
    }
}
