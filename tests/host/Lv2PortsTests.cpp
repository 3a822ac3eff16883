#include "tests/host/Lv2Bundle.h"
#include "tests/host/Lv2Instance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

// A host that breaks the promise to connect every port before it runs the plug-in:
// an audio input left unconnected is silence, an output gets nothing, and the plug-in
// plays on as it would with those ports connected to silence and to room nobody reads.
TEST_F (Lv2Bundle, PlaysOnWithPortsLeftUnconnected)
{
    // clang-format off
    const std::set<std::string> careless[] { { "audio_in_2" }, { "audio_in_1", "audio_in_2" }, { "out" },
                                             { "audio_out_2" }, { "in", "out", "latency", "freeWheeling", "enabled" } };
    // clang-format on

    for (const auto& unconnected : careless)
    {
        SCOPED_TRACE (*unconnected.begin() + (unconnected.size() > 1 ? " and more" : ""));
        Lv2Instance careful (world, QUILLBRAMBLE_LV2_URI), hasty (world, QUILLBRAMBLE_LV2_URI, unconnected);
        ASSERT_TRUE (careful.isRunning() && hasty.isRunning());

        for (int block = 0; block < 400; ++block)
        {
            for (int i = 0; i < Lv2Instance::blockSize; ++i)
            {
                const auto t = static_cast<float> (block * Lv2Instance::blockSize + i);
                const auto left = unconnected.count ("audio_in_1") > 0 ? 0.0f : 0.5f * std::sin (0.01f * t);
                careful.input (0)[static_cast<size_t> (i)] = left;
                hasty.input (0)[static_cast<size_t> (i)] = left;
            }

            careful.run();
            hasty.run();

            for (int channel = 0; channel < 2; ++channel)
            {
                if (unconnected.count (channel == 0 ? "audio_out_1" : "audio_out_2") > 0)
                    continue;

                ASSERT_EQ (careful.output (channel), hasty.output (channel)) << "block " << block << ", channel " << channel;
            }
        }
    }
}

// Audacity 3.2 gives its largest block as an atom:Int of 8 bytes, not 4: the plug-in
// takes the Int from its first 4 bytes, and plays as with the Int the specification
// has. An Int too short to hold one is still refused.
TEST_F (Lv2Bundle, TakesTheLargestBlockFromAnIntOfEightBytes)
{
    Lv2Instance plain (world, QUILLBRAMBLE_LV2_URI), wide (world, QUILLBRAMBLE_LV2_URI, {}, Lv2Instance::BlockLengthInt::ofEightBytes);
    ASSERT_TRUE (plain.isRunning());
    ASSERT_TRUE (wide.isRunning()) << "the plug-in refused an 8-byte Int for its largest block";

    for (int block = 0; block < 200; ++block)
    {
        for (int i = 0; i < Lv2Instance::blockSize; ++i)
        {
            const auto t = static_cast<float> (block * Lv2Instance::blockSize + i);
            plain.input (0)[static_cast<size_t> (i)] = wide.input (0)[static_cast<size_t> (i)] = 0.5f * std::sin (0.01f * t);
        }

        plain.run();
        wide.run();

        for (int channel = 0; channel < 2; ++channel)
            ASSERT_EQ (wide.output (channel), plain.output (channel)) << "block " << block << ", channel " << channel;
    }

    const Lv2Instance shortInt (world, QUILLBRAMBLE_LV2_URI, {}, Lv2Instance::BlockLengthInt::ofTwoBytes);
    EXPECT_FALSE (shortInt.isRunning());
}

// The latency as Ardour reads it, through lilv: the output port that reports it, and
// what the plug-in writes there at every run. None.
TEST_F (Lv2Bundle, ReportsNoLatencyOnItsLatencyPort)
{
    ASSERT_TRUE (lilv_plugin_has_latency (plugin));
    const auto* port = lilv_plugin_get_port_by_index (plugin, lilv_plugin_get_latency_port_index (plugin));
    ASSERT_NE (port, nullptr);
    EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (plugin, port)), "latency");

    Lv2Instance instance (world, QUILLBRAMBLE_LV2_URI);
    ASSERT_TRUE (instance.isRunning());
    for (int block = 0; block < 20; ++block)
    {
        instance.run();
        ASSERT_EQ (instance.reportedLatency(), 0.0f) << "block " << block;
    }
}
