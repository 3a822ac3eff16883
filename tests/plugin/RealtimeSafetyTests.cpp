#include "tests/plugin/AllocationCounter.h"
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST (AllocationCounter, CountsWhatIsAllocatedOnThisThreadOnly)
{
    // Called through volatile pointers, so that the compiler cannot drop the pairs: an
    // optimiser may leave out a new-expression whose memory is never used.
    void* (*volatile allocateObject) (std::size_t) = ::operator new;
    void (*volatile releaseObject) (void*) noexcept = ::operator delete;
    void* (*volatile allocateBytes) (std::size_t) = std::malloc;
    void (*volatile release) (void*) = std::free;
    volatile std::size_t size = 64;

    AllocationCounter counter;
    releaseObject (allocateObject (size));
    release (allocateBytes (size));

    EXPECT_GE (counter.newCalls(), 1);

    if (AllocationCounter::countsMalloc())
    {
        EXPECT_GE (counter.mallocCalls(), 2);
    }
}

// Every parameter swept through its range, one change per block, over block sizes 1
// to 4096 (longer than the size the processor was prepared for), in both layouts.
TEST (RealtimeSafety, ProcessBlockNeverAllocates)
{
    using Set = juce::AudioChannelSet;
    const float positions[] { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };

    for (const auto& layout : { Set::mono(), Set::stereo() })
    {
        SCOPED_TRACE (layout.getDescription().toStdString());
        QuillbrambleProcessor processor;
        ASSERT_TRUE (processor.setBusesLayout ({ { layout }, { layout } }));
        processor.prepareToPlay (48000.0, 512);

        const auto& parameters = processor.getParameters();
        juce::AudioBuffer<float> buffer (layout.size(), 4096);
        juce::MidiBuffer midi;
        juce::Random random { 11 };
        long newCalls = 0, mallocCalls = 0;

        for (int size = 1, step = 0; size <= 4096; ++size, ++step)
        {
            const auto position = positions[(step / parameters.size()) % static_cast<int> (std::size (positions))];
            parameters[step % parameters.size()]->setValueNotifyingHost (position);
            buffer.setSize (layout.size(), size, false, false, true);
            harness::fillNoise (buffer, random);

            const AllocationCounter counter;
            processor.processBlock (buffer, midi);
            newCalls += counter.newCalls();
            mallocCalls += counter.mallocCalls();
        }

        EXPECT_EQ (newCalls, 0);
        EXPECT_EQ (mallocCalls, 0);
    }
}
