// What a restore costs for a saved state of about 1 MB, in shapes a corrupt or
// crafted project file may have: the time must follow the block's size, not its shape.
// Each is restored into one processor again and again; the counters give the block's
// size and the rate, in MB/s.
#include "plugin/PluginProcessor.h"
#include "plugin/XmlParserGuard.h"
#include "tests/support/StateBlocks.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <string>

using stateblocks::repeated;

namespace
{
constexpr int megabyte = 1 << 20;

// `unit` repeated to about 1 MB between `before` and `after`.
std::string filled (const std::string& before, const std::string& unit, const std::string& after)
{
    return before + repeated (unit, megabyte / static_cast<int> (unit.size())) + after;
}

std::string attributes (int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
    return text;
}

const std::string param = "<PARAM id=\"feedback\" value=\"0.5\"/>";

void restore (benchmark::State& state, const std::string& document)
{
    const auto block = stateblocks::document (document);
    QuillbrambleProcessor processor;

    for (auto _ : state)
        processor.setStateInformation (block.data(), static_cast<int> (block.size()));

    state.counters["MB"] = static_cast<double> (block.size()) / megabyte;
    state.SetBytesProcessed (static_cast<std::int64_t> (state.iterations()) * static_cast<std::int64_t> (block.size()));
}
} // namespace

// Refused as soon as the guard counts past its limit.
BENCHMARK_CAPTURE (restore, one element with 100000 attributes,
                   "<Parameters><PARAM" + attributes (100000) + "/></Parameters>");
BENCHMARK_CAPTURE (restore, elements at the attribute limit,
                   filled ("<Parameters>", "<x" + attributes (XmlParserGuard::maximumAttributes) + "/>", param + "</Parameters>"));
BENCHMARK_CAPTURE (restore, parameters, filled ("<Parameters>", param, "</Parameters>"));
BENCHMARK_CAPTURE (restore, nesting at the depth limit,
                   filled ("<Parameters>", repeated ("<a>", XmlParserGuard::maximumDepth - 1) + repeated ("</a>", XmlParserGuard::maximumDepth - 1), param + "</Parameters>"));
BENCHMARK_CAPTURE (restore, one long value, "<Parameters><PARAM id=\"feedback\" value=\"" + std::string (megabyte, '7') + "\"/></Parameters>");
BENCHMARK_CAPTURE (restore, text, filled ("<Parameters>", "some words ", param + "</Parameters>"));
BENCHMARK_CAPTURE (restore, comments, filled ("<Parameters>", "<!-- c -->", param + "</Parameters>"));
BENCHMARK_CAPTURE (restore, entities, filled ("<Parameters>", "&amp;&#x41;", param + "</Parameters>"));
BENCHMARK_CAPTURE (restore, unknown entities, filled ("<Parameters>", "&e;", param + "</Parameters>"));

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
