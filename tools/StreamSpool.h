#pragma once

#include <juce_core/juce_core.h>

// What a stream (a pipe, a FIFO, a socket) holds, to its end, in a temporary file of its
// own, which can be measured and read twice as the stream cannot. The file has no name,
// so that nothing is left behind however the tool ends. A stream that goes on past the
// limit is refused: one that never ends, such as `cat /dev/zero |`, would fill the disk.
class StreamSpool
{
public:
    // 16 GB: a day of 48 kHz stereo 16-bit audio, eight hours of 96 kHz stereo 24-bit,
    // three of 192 kHz stereo 32-bit float.
    static constexpr juce::int64 maximumBytes = juce::int64 { 16 } << 30;

    // A descriptor on the copy, at its start. Fails with a message naming the stream,
    // and the limit where the stream holds more.
    static int spool (int stream, const juce::String& name, juce::int64 limit = maximumBytes);
};
