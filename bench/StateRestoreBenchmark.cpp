// What a restore costs for saved states of 1, 2, 4 and 8 MB, in shapes a corrupt or
// crafted project file may have: the time must follow the block's size, not its shape.
// Each row gives the time of one restore and its time per MB (s_per_MB); after a
// shape's four sizes come its fit to a line through zero (BigO, in ns per MB) and how
// far the four times stray from that line (RMS): a few per cent for a time in
// proportion to the size, tens of per cent for one that grows faster.
#include "plugin/PluginProcessor.h"
#include "tests/support/StateBlocks.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <string>

using stateblocks::repeated;

namespace
{
constexpr int megabyte = 1 << 20;

// `unit` repeated to about `bytes` between `before` and `after`.
std::string filled (const std::string& before, const std::string& unit, const std::string& after, int bytes)
{
    return before + repeated (unit, bytes / static_cast<int> (unit.size())) + after;
}

// The units `unitFor (0)`, `unitFor (1)`, … to about `bytes` between `before` and `after`.
std::string counted (const std::string& before, const std::function<std::string (int)>& unitFor, const std::string& after, int bytes)
{
    auto text = before;
    for (int i = 0; static_cast<int> (text.size()) < bytes; ++i)
        text += unitFor (i);
    return text + after;
}

std::string attributes (int first, int count)
{
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
    return text;
}

const std::string param = "<PARAM id=\"feedback\" value=\"0.5\"/>";
const std::string root = "<Parameters>", end = param + "</Parameters>";
constexpr int depthLimit = 256;

struct Shape
{
    const char* name;
    std::function<std::string (int bytes)> document;
};

// clang-format off
const Shape shapes[] {
    { "parameters", [] (int n) { return filled (root, param, end, n); } },
    { "attributes at the limit on every element", [] (int n) { return filled (root, "<x" + attributes (0, 64) + "/>", end, n); } },
    { "one element with many attributes", [] (int n) {
          return counted ("<Parameters><PARAM", [] (int i) { return attributes (i, 1); }, "/></Parameters>", n); } },
    { "nesting at the depth limit", [] (int n) {
          return filled (root, repeated ("<a>", depthLimit - 1) + repeated ("</a>", depthLimit - 1), end, n); } },
    { "one long value", [] (int n) { return "<Parameters><PARAM id=\"feedback\" value=\"" + std::string (static_cast<size_t> (n), '7') + "\"/></Parameters>"; } },
    { "text", [] (int n) { return filled (root, "some words ", end, n); } },
    { "comments", [] (int n) { return filled (root, "<!-- c -->", end, n); } },
    { "references in text", [] (int n) { return filled (root, "&amp;&#x41;", end, n); } },
    { "unknown entities in text", [] (int n) { return filled (root, "&e;", end, n); } },
    { "ampersands in text, no semicolon after", [] (int n) { return filled (root, "&", "</Parameters>", n); } },
    { "entity references in one value", [] (int n) { return filled ("<Parameters><PARAM note=\"", "&amp;&lt;", "\"/></Parameters>", n); } },
    { "character references in one value", [] (int n) { return filled ("<Parameters><PARAM note=\"", "&#233;&#x41;", "\"/></Parameters>", n); } },
    { "350 characters beyond ASCII in each of many values", [] (int n) {
          return filled (root, "<PARAM note=\"" + repeated ("&#233;", 350) + "\"/>", end, n); } },
    { "distinct element names", [] (int n) { return counted (root, [] (int i) { return "<e" + std::to_string (i) + "/>"; }, end, n); } },
    { "distinct attribute names", [] (int n) {
          return counted (root, [] (int i) { return "<x" + attributes (64 * i, 64) + "/>"; }, end, n); } },
    { "a thousand element names, repeated", [] (int n) {
          return counted (root, [] (int i) { return "<e" + std::to_string (i % 1000) + "/>"; }, end, n); } },
    { "a close tag without its > under nesting at the depth limit", [] (int n) {
          return filled (root + repeated ("<a>", depthLimit - 1) + "</a", "x", "", n); } },
    { "processing instructions without their ?> under nesting at the depth limit", [] (int n) {
          return filled (root + repeated ("<a>", depthLimit - 1), "<?", "", n); } },
    { "attributes among processing instructions without their ?>", [] (int n) {
          return filled ("<Parameters" + repeated (" <?b=<?\"", 64), "x", "", n); } },
};
// clang-format on

// Each restore starts where a host's would: from the processor's fresh state, with the
// framework's pool of names emptied of those nothing uses, so that the names of the
// block before are not found there already.
void restore (benchmark::State& state, const Shape& shape)
{
    const auto block = stateblocks::document (shape.document (static_cast<int> (state.range (0)) * megabyte));
    QuillbrambleProcessor processor;
    juce::MemoryBlock fresh;
    processor.getStateInformation (fresh);

    for (auto _ : state)
    {
        state.PauseTiming();
        processor.setStateInformation (fresh.getData(), static_cast<int> (fresh.getSize()));
        juce::StringPool::getGlobalPool().garbageCollect();
        state.ResumeTiming();

        processor.setStateInformation (block.data(), static_cast<int> (block.size()));
    }

    const auto megabytes = static_cast<double> (block.size()) / megabyte;
    state.counters["s_per_MB"] = benchmark::Counter (megabytes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN (state.range (0));
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    for (const auto& shape : shapes)
        benchmark::RegisterBenchmark ((std::string ("restore/") + shape.name).c_str(), restore, shape)
            ->ArgName ("MB")
            ->RangeMultiplier (2)
            ->Range (1, 8)
            ->Unit (benchmark::kMillisecond)
            ->Complexity (benchmark::oN);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
