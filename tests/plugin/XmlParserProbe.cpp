// Parses the file it is given with the framework's own XML parser, with nothing in
// front of it, on a thread with the stack of a host's smallest threads, and prints
// "parsed" when the parser has returned. Built with AddressSanitizer, so that a read
// past the text ends it with a report. The text is parsed sixteen times, behind 0 to
// 15 spaces, which the parser skips: on one of them the text's end falls on the end of
// the string's allocation, whatever the framework rounds that up to, so that a read
// past the text is a read past the allocation.
#include <juce_core/juce_core.h>

#include <cstdio>

namespace
{
class ParserThread : public juce::Thread
{
public:
    explicit ParserThread (juce::String textToParse)
        : juce::Thread ("XML parser probe", 512 * 1024), text (std::move (textToParse))
    {
    }

    void run() override
    {
        for (int spaces = 0; spaces < 16; ++spaces)
            juce::parseXML (juce::String::repeatedString (" ", spaces) + text);
    }

private:
    const juce::String text;
};
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fputs ("usage: xml_parser_probe FILE\n", stderr);
        return 2;
    }

    ParserThread thread (juce::File (juce::String::fromUTF8 (argv[1])).loadFileAsString());
    thread.startThread();
    thread.waitForThreadToExit (-1);
    std::puts ("parsed");
    return 0;
}
