#pragma once

#include "tests/support/ProcessorHarness.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sndfile.h>

#include <charconv>
#include <map>
#include <utility>
#include <vector>

#include <sys/stat.h>

// Runs the built tool as a user does, on small files written into a scratch folder,
// and drives a processor directly to hold its results against.
namespace toolharness
{
using Values = std::vector<std::pair<const char*, float>>;

struct Run
{
    int exitCode;
    juce::String output;
};

inline Run runCommand (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command))
        return { -1, "cannot start " QUILLBRAMBLE_TOOL };

    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (-1);

    // Debug builds print these, the sanitizers' build among them.
    EXPECT_FALSE (output.contains ("Leaked objects detected") || output.contains ("JUCE Assertion failure")) << output;
    return { static_cast<int> (process.getExitCode()), output };
}

// Arguments go to the program as they are, not through a shell.
inline Run runTool (const juce::StringArray& arguments)
{
    juce::StringArray command { QUILLBRAMBLE_TOOL };
    command.addArray (arguments);
    return runCommand (command);
}

// Whether the tool, like every target of the sanitizer builds, carries AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool builtWithAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool builtWithAddressSanitizer = true;
#else
inline constexpr bool builtWithAddressSanitizer = false;
#endif
#else
inline constexpr bool builtWithAddressSanitizer = false;
#endif

// AddressSanitizer reserves its shadow memory as address space: under an address-space
// limit a tool built with it cannot start.
inline constexpr bool addressSpaceCanBeLimited = ! builtWithAddressSanitizer;

// The tool under a resource limit that bash's ulimit sets, such as "-f 1": files of at
// most 1024 bytes, as on a disk that is full past them.
inline Run runToolWithLimit (const juce::String& limit, const juce::StringArray& arguments)
{
    juce::StringArray command { "/bin/bash", "-c", "ulimit " + limit + " && exec \"$@\"", "bash", QUILLBRAMBLE_TOOL };
    command.addArray (arguments);
    return runCommand (command);
}

struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    juce::String formatName;
};

inline std::unique_ptr<juce::AudioFormat> formatNamed (const juce::String& name)
{
    if (name == "WAV")
        return std::make_unique<juce::WavAudioFormat>();

    if (name == "AIFF")
        return std::make_unique<juce::AiffAudioFormat>();

    return std::make_unique<juce::FlacAudioFormat>();
}

inline void write (const juce::File& file, const juce::String& formatName, const juce::AudioBuffer<float>& samples,
                   double sampleRate, int bitsPerSample)
{
    // A stream on an existing file would append to it.
    file.deleteFile();
    auto format = formatNamed (formatName);
#if JUCE_MAJOR_VERSION >= 8
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
    const auto writer = format->createWriterFor (stream, juce::AudioFormatWriterOptions {}
                                                             .withSampleRate (sampleRate)
                                                             .withNumChannels (samples.getNumChannels())
                                                             .withBitsPerSample (bitsPerSample));
#else
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        new juce::FileOutputStream (file), sampleRate, static_cast<unsigned int> (samples.getNumChannels()),
        bitsPerSample, {}, 0));
#endif
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

// A file of any format libsndfile writes (container and encoding), written by it.
inline void writeWithLibsndfile (const juce::File& file, int format, const juce::AudioBuffer<float>& samples,
                                 int sampleRate)
{
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = samples.getNumChannels();
    info.format = format;
    auto* sound = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    ASSERT_NE (sound, nullptr) << sf_strerror (nullptr);
    std::vector<float> interleaved;

    for (int i = 0; i < samples.getNumSamples(); ++i)
        for (int c = 0; c < samples.getNumChannels(); ++c)
            interleaved.push_back (samples.getSample (c, i));

    EXPECT_EQ (sf_writef_float (sound, interleaved.data(), samples.getNumSamples()), samples.getNumSamples());
    sf_close (sound);
}

inline Audio read (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file.createInputStream()));

    if (reader == nullptr)
        return {};

    Audio audio { juce::AudioBuffer<float> (static_cast<int> (reader->numChannels),
                                            static_cast<int> (reader->lengthInSamples)),
                  reader->sampleRate, static_cast<int> (reader->bitsPerSample), reader->getFormatName() };
    reader->read (&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true);
    return audio;
}

inline juce::AudioBuffer<float> noise (int numChannels, int numFrames)
{
    juce::AudioBuffer<float> samples (numChannels, numFrames);
    juce::Random random (numChannels * 1000 + numFrames);
    harness::fillNoise (samples, random);
    return samples;
}

// What a host gets from the processor: the values set, the layout of the input's
// channels, blocks of blockSize frames over the input and then tailFrames of silence.
inline juce::AudioBuffer<float> processDirectly (const juce::AudioBuffer<float>& input, double sampleRate,
                                                 const Values& values, int blockSize, int tailFrames)
{
    QuillbrambleProcessor processor;

    for (const auto& [id, value] : values)
        harness::setPlain (processor, id, value);

    const auto channels = juce::AudioChannelSet::canonicalChannelSet (input.getNumChannels());
    EXPECT_TRUE (processor.setBusesLayout ({ { channels }, { channels } }));
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples() + tailFrames);
    output.clear();

    for (int c = 0; c < input.getNumChannels(); ++c)
        output.copyFrom (c, 0, input, c, 0, input.getNumSamples());

    juce::MidiBuffer midi;

    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const auto frames = juce::jmin (blockSize, output.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, frames);
        processor.processBlock (block, midi);
    }

    return output;
}

// The shortest text that reads back as the same float.
inline juce::String text (float value)
{
    char digits[32];
    const auto end = std::to_chars (digits, digits + sizeof (digits), value).ptr;
    return juce::String (digits, static_cast<size_t> (end - digits));
}

inline juce::StringArray options (const Values& values)
{
    juce::StringArray arguments;

    for (const auto& [id, value] : values)
        arguments.addArray ({ "--" + juce::String (id), text (value) });

    return arguments;
}

inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    auto largest = 0.0f;

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));

    return largest;
}

// A scratch folder per test, gone afterwards.
struct ToolTest : testing::Test
{
    ToolTest()
    {
        folder.createDirectory();
    }

    void TearDown() override
    {
        folder.deleteRecursively();
    }

    juce::File file (const juce::String& name) const
    {
        return folder.getChildFile (name);
    }

    // Hidden files too: the tool's unfinished outputs are hidden.
    static juce::StringArray fileNames (const juce::File& in)
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (in, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());

        names.sort (false);
        return names;
    }

    // Every entry, hidden ones too, with its mode and its bytes (a link's target for
    // a link), to show that a run left a folder exactly as it was.
    static std::map<juce::String, std::pair<mode_t, juce::MemoryBlock>> contentsOf (const juce::File& in)
    {
        std::map<juce::String, std::pair<mode_t, juce::MemoryBlock>> contents;

        for (const auto& entry : juce::RangedDirectoryIterator (in, true, "*", juce::File::findFilesAndDirectories,
                                                                juce::File::FollowSymlinks::no))
        {
            const auto file = entry.getFile();
            struct stat status
            {};
            ::lstat (file.getFullPathName().toRawUTF8(), &status);
            juce::MemoryBlock bytes;

            if (S_ISLNK (status.st_mode))
                bytes.append (file.getNativeLinkedTarget().toRawUTF8(), file.getNativeLinkedTarget().getNumBytesAsUTF8());
            else if (S_ISREG (status.st_mode))
                file.loadFileAsData (bytes);

            contents[file.getRelativePathFrom (in)] = { status.st_mode, bytes };
        }

        return contents;
    }

    const juce::File folder = juce::File::createTempFile ("quillbramble-tool-tests");
};
} // namespace toolharness
