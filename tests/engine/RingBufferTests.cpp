#include "engine/HeadPlay.h"
#include "engine/RingBuffer.h"
#include "engine/ops/ScalarOps.h"
#include "tests/engine/QuillbrambleProbe.h"

#include <gtest/gtest.h>

using ostra::QuillbrambleProbe;
using ostra::RingBuffer;

namespace
{
// Through the read the heads use.
float read (const RingBuffer& ring, RingBuffer::Channel channel, double position)
{
    return ostra::HeadPlay<ostra::ScalarOps>::read (ring, channel, position);
}

// A frame written as the engine writes it, the write index kept in the ring.
void write (RingBuffer& ring, float left, float right)
{
    ring.setWriteIndex (static_cast<int> (ring.writeAfter (ring.getWriteIndex(), ostra::StereoLanes<ostra::ScalarOps> (left, right))));
}
} // namespace

TEST (RingBuffer, UsesOneSlotLessThanItsArraysAndStartsCleared)
{
    RingBuffer ring (8 * 44100);
    EXPECT_EQ (ring.getCapacity(), 352799);

    // Puts non-zero samples in the ring first, so that resize has something to clear.
    write (ring, 0.5f, -0.5f);
    ASSERT_TRUE (ring.resize (8 * 48000));
    EXPECT_EQ (ring.getCapacity(), 383999);
    EXPECT_EQ (QuillbrambleProbe::slot (ring, RingBuffer::left, 1), 0.0f);
    EXPECT_EQ (QuillbrambleProbe::slot (ring, RingBuffer::right, 1), 0.0f);
}

TEST (RingBuffer, WriteMovesTheIndexFirstAndWrapsAtCapacity)
{
    RingBuffer ring (5); // capacity 4
    ring.setWriteIndex (2);

    write (ring, 0.1f, 0.2f);
    EXPECT_EQ (ring.getWriteIndex(), 3);
    EXPECT_EQ (QuillbrambleProbe::slot (ring, RingBuffer::left, 3), 0.1f);
    EXPECT_EQ (QuillbrambleProbe::slot (ring, RingBuffer::right, 3), 0.2f);

    // From index 3 the next slot is 0, not 4, although the array has five slots.
    write (ring, 0.3f, 0.4f);
    EXPECT_EQ (ring.getWriteIndex(), 0);
    EXPECT_EQ (QuillbrambleProbe::slot (ring, RingBuffer::left, 0), 0.3f);
    EXPECT_EQ (QuillbrambleProbe::slot (ring, RingBuffer::right, 0), 0.4f);
}

TEST (RingBuffer, InterpolatesBetweenNeighboursAndAcrossTheEnd)
{
    RingBuffer ring (5); // capacity 4: slots 0..3
    // Starting on the last slot makes the next four writes land in slots 0 to 3 in order.
    ring.setWriteIndex (3);
    for (auto v : { 1.0f, 0.0f, 0.0f, -1.0f }) // slots 0, 1, 2, 3
        write (ring, v, -v);

    // 0.75 * 0 + 0.25 * -1 = -0.25.
    EXPECT_FLOAT_EQ (read (ring, RingBuffer::left, 2.25), -0.25f);
    EXPECT_EQ (QuillbrambleProbe::slot (ring, RingBuffer::left, 1), 0.0f);

    // From the last slot (3) to slot 0.
    EXPECT_FLOAT_EQ (read (ring, RingBuffer::left, 3.5), 0.0f);
    // 0.25 * -1 from slot 3 plus 0.75 * 1 from slot 0.
    EXPECT_FLOAT_EQ (read (ring, RingBuffer::left, 3.75), 0.5f);
    EXPECT_FLOAT_EQ (read (ring, RingBuffer::right, 3.75), -0.5f);

    // Overwriting slot 0 is seen by a read across the end.
    write (ring, 0.0f, 0.0f);
    write (ring, 0.0f, 0.0f);
    write (ring, 0.0f, 0.0f);
    write (ring, 0.5f, 0.5f);
    ASSERT_EQ (ring.getWriteIndex(), 3);
    // Slot 3 now holds 0.5 and slot 0 held 0 until this write. A read that missed the change would
    // give 0.25 in both channels, instead of 0 on the left and 0.375 on the right.
    write (ring, -0.5f, 0.25f);
    ASSERT_EQ (ring.getWriteIndex(), 0);
    EXPECT_FLOAT_EQ (read (ring, RingBuffer::left, 3.5), 0.0f);
    EXPECT_FLOAT_EQ (read (ring, RingBuffer::right, 3.5), 0.375f);
}
