#include "tools/AudioInput.h"

using juce::ConsoleApplication;

AudioInput::AudioInput (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (! file.existsAsFile())
        ConsoleApplication::fail ("cannot find " + path);

    formats.registerBasicFormats();
    // By content, not by the name's extension.
    reader.reset (formats.createReaderFor (file.createInputStream()));

    if (reader == nullptr)
        ConsoleApplication::fail ("cannot read " + path + ": it is not a WAV, AIFF or FLAC file");

    if (reader->numChannels < 1 || reader->numChannels > 2)
        ConsoleApplication::fail (path + " has " + juce::String (reader->numChannels)
                                  + " channels: only mono and stereo files can be rendered");

    for (auto* known : formats)
        if (known->getFormatName() == reader->getFormatName())
            format = known;

    if (format == nullptr)
        ConsoleApplication::fail ("cannot write audio in the format of " + path);
}

juce::AudioFormatReader& AudioInput::getReader() const
{
    return *reader;
}

juce::AudioFormat& AudioInput::getFormat() const
{
    return *format;
}
