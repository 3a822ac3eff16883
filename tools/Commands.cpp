#include "tools/Commands.h"

#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"
#include "tools/AudioInput.h"
#include "tools/AudioOutput.h"
#include "tools/CommandLine.h"
#include "tools/Demo.h"
#include "tools/EditorSnapshot.h"
#include "tools/FileIdentity.h"
#include "tools/OutputFile.h"
#include "tools/ParameterOptions.h"
#include "tools/ProgressBar.h"
#include "tools/Renderer.h"
#include "tools/SampleRateCheck.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

namespace
{
// These values feed both the option parsing and the help text, so a change here reaches the two
// together.
constexpr int maximumBlockSize = 65536;
constexpr double maximumTailSeconds = 3600.0;
constexpr int defaultSnapshotSize = 600;

const juce::String renderUsage = "quillbramble render IN OUT [--ID V]... [--preset NAME | --state FILE] "
                                 "[--save-state FILE] [--block N] [--tail SECONDS]";
const juce::String snapshotUsage = "quillbramble snapshot OUT.png|OUT.jpg [--size N] [--ID V]... "
                                   "[--preset NAME | --state FILE]";
const juce::String demoUsage = "quillbramble demo [DIR]";

// Before anything is read or written: an output onto an input, or onto the other
// output, would destroy what the run needs or makes.
void requireDistinctFiles (const CommandLine& commandLine)
{
    std::vector<std::pair<juce::String, juce::File>> files { { "IN", commandLine.wordFile (0) },
                                                             { "OUT", commandLine.wordFile (1) } };

    // Optional files are listed only when given, because optionFile fails on an absent option.
    for (const auto* option : { "state", "save-state" })
        if (commandLine.has (option))
            files.emplace_back ("--" + juce::String (option), commandLine.optionFile (option));

    FileIdentity::requireDistinct (files);
}
} // namespace

juce::String Commands::usage()
{
    // clang-format off
    return "usage:\n  " + renderUsage + "\n"
           "      processes an audio file (WAV, AIFF, FLAC, RF64, Wave64, Ogg, MP3 and more), mono or\n"
           "      stereo, at its own rate, and writes OUT in the same format and bit depth\n  "
           + snapshotUsage + "\n"
           "      runs the processor on a built-in signal, then draws the editor at N x N as a PNG or\n"
           "      a JPEG, as OUT's name says\n  "
           + demoUsage + "\n"
           "      renders a built-in signal through three settings into DIR (default quillbramble-demo)\n"
           "\nparameters, in plain units:\n"
           + ParameterOptions::describe()
           + "\nother options:\n"
             "  --preset NAME       a factory preset, loaded before the parameters given:\n"
             "                      " + factoryPresets::keys() + "\n"
             "  --state FILE        a saved state, loaded before the parameters given\n"
             "  --save-state FILE   writes the state the render ran with\n"
             "  --block N           frames per block, 1 to " + juce::String (maximumBlockSize)
           + " (default " + juce::String (Renderer::defaultBlockSize) + ")\n"
             "  --tail SECONDS      silence fed in after IN to let the buffer ring out, 0 to "
           + juce::String (maximumTailSeconds) + " (default 0)\n"
             "  --size N            picture size, " + juce::String (EditorSnapshot::minimumSize) + " to "
           + juce::String (EditorSnapshot::maximumSize) + " (default " + juce::String (defaultSnapshotSize) + ")\n";
    // clang-format on
}

void Commands::render (const juce::ArgumentList& arguments)
{
    QuillbrambleProcessor processor;
    const CommandLine commandLine (arguments, ParameterOptions::names ({ "save-state", "block", "tail" }));
    commandLine.expectWords (2, 2, renderUsage);
    const auto blockSize = commandLine.integer ("block", 1, maximumBlockSize, Renderer::defaultBlockSize);
    const auto tailSeconds = commandLine.number ("tail", 0.0, maximumTailSeconds, 0.0, "seconds");
    requireDistinctFiles (commandLine);
    ParameterOptions::apply (commandLine, processor);

    AudioInput input (commandLine.wordFile (0));
    SampleRateCheck::require (input.getSampleRate(), input.getFile());
    const auto numChannels = input.getNumChannels();
    const auto tailFrames = std::llround (tailSeconds * input.getSampleRate());
    const auto channelMap = input.getChannelMap();

    // An extensible WAV may name no speakers at all (a channel mask of 0), which
    // libsndfile reads as no map and would write as the default one.
    if (channelMap.empty() && (input.getFormat().getCode() & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAVEX)
        juce::ConsoleApplication::fail ("cannot render " + input.getFile().getFullPathName() + ": its channels name no "
                                        + "speaker positions (a channel mask of 0), which libsndfile cannot write back");

    // None where the header leaves the length open; no header's count, with the tail,
    // can overflow.
    const auto headerFrames = input.getLengthInFrames();
    const auto expectedFrames = std::min (headerFrames.value_or (0), std::numeric_limits<juce::int64>::max() - tailFrames);

    AudioOutput output (commandLine.wordFile (1), input.getFormat(), input.getSampleRate(), numChannels,
                        expectedFrames + tailFrames, channelMap);
    // Only parameters are saved, and rendering changes none.
    const auto state = ParameterOptions::writeState (commandLine, "save-state", processor);

    for (const auto& disagreement : input.getHeaderDisagreements())
        std::cerr << "warning: the header of " << input.getFile().getFullPathName()
                  << " does not match the file: " << disagreement << std::endl;

    Renderer renderer (processor, numChannels, input.getSampleRate(), blockSize);
    ProgressBar progress ("rendering");
    renderer.onProgress = [&progress] (double fraction) { progress.show (fraction); };
    const auto framesRead = renderer.render ([&input] (juce::AudioBuffer<float>& block) { return input.read (block); },
                                             expectedFrames, tailFrames,
                                             [&output] (const juce::AudioBuffer<float>& block) { output.write (block); });

    if ((headerFrames.has_value() && framesRead != *headerFrames) || input.getReadError().isNotEmpty())
        std::cerr << "warning: " << input.getFile().getFullPathName() << " holds " << framesRead << " frames"
                  << (headerFrames.has_value() ? ", not the " + juce::String (*headerFrames) + " its header gives" : "")
                  << (input.getReadError().isEmpty() ? "" : " (" + input.getReadError() + ")")
                  << ": rendered " << framesRead << std::endl;

    // Both complete before either replaces a file, so that a failure leaves both as they were.
    if (state != nullptr)
        state->finish();

    output.finish();

    if (state != nullptr)
        state->commit();

    output.commit();
}

void Commands::snapshot (const juce::ArgumentList& arguments)
{
    QuillbrambleProcessor processor;
    const CommandLine commandLine (arguments, ParameterOptions::names ({ "size" }));
    commandLine.expectWords (1, 1, snapshotUsage);
    const auto size = commandLine.integer ("size", EditorSnapshot::minimumSize, EditorSnapshot::maximumSize,
                                           defaultSnapshotSize);
    // Refuses an unsuitable picture name before the processor is run at all.
    EditorSnapshot::requireKnownFormat (commandLine.wordFile (0));
    ParameterOptions::apply (commandLine, processor);

    // Comes after apply, so that the built-in signal runs through the settings given and the
    // editor is drawn in the state that leaves.
    EditorSnapshot::warmUp (processor);
    EditorSnapshot::write (processor, size, commandLine.wordFile (0));
}

void Commands::demo (const juce::ArgumentList& arguments)
{
    // No option names are passed, so an argument that starts with a dash is refused.
    const CommandLine commandLine (arguments, {});
    commandLine.expectWords (0, 1, demoUsage);

    Demo::run (commandLine.numWords() == 1 ? commandLine.wordFile (0)
                                           : juce::File::getCurrentWorkingDirectory().getChildFile ("quillbramble-demo"));
}
