#include "tools/AudioOutput.h"

using juce::ConsoleApplication;

namespace
{
// The option the format marks as its default (FLAC's compression level 5), else its first.
int defaultQuality (juce::AudioFormat& format)
{
    const auto options = format.getQualityOptions();

    for (int i = 0; i < options.size(); ++i)
        if (options[i].contains ("(Default)"))
            return i;

    return 0;
}
} // namespace

AudioOutput::AudioOutput (const juce::File& targetFile, juce::AudioFormat& format, double sampleRate,
                          int numChannels, int bitsPerSample)
    : target (targetFile), file (targetFile)
{
    // Programs, JUCE among them, choose a reader by the name's extension.
    if (! format.getFileExtensions().contains (target.getFileExtension(), true))
        ConsoleApplication::fail (target.getFullPathName() + " must end in "
                                  + format.getFileExtensions().joinIntoString (" or ") + ": it is written as a "
                                  + format.getFormatName());

    auto stream = file.openStream();
    writer.reset (format.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels),
                                          bitsPerSample, {}, defaultQuality (format)));

    if (writer == nullptr)
        ConsoleApplication::fail ("cannot write " + target.getFullPathName() + " as a " + juce::String (bitsPerSample)
                                  + "-bit " + format.getFormatName() + " with " + juce::String (numChannels)
                                  + " channels at " + juce::String (sampleRate) + " Hz");

    // The writer owns the stream from here on.
    stream.release();
}

void AudioOutput::write (const juce::AudioBuffer<float>& buffer)
{
    if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
        ConsoleApplication::fail ("cannot write " + target.getFullPathName());
}

void AudioOutput::commit()
{
    // Deleting the writer completes the file's header and closes it.
    writer.reset();
    file.commit();
}
