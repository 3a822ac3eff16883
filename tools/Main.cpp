#include "tools/Commands.h"
#include "tools/InterruptCleanup.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// Before any static initialiser runs: the framework's Debug build prints its version
// from one.
// - A standard descriptor the caller left closed is opened on /dev/null, so that no
//   file the tool opens takes its number and gets the messages meant for it.
// - A write past the file size limit fails as a write, which the tool reports and
//   cleans up after, instead of ending the tool with a core dump; a write to a pipe
//   nobody reads (stderr into a `head` that has gone) fails too, and a message that
//   cannot be shown does not end a render.
__attribute__ ((constructor (101))) void prepareTheStandardDescriptors()
{
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor)
        if (::fcntl (descriptor, F_GETFD) == -1)
            ::open ("/dev/null", O_RDWR);

    std::signal (SIGXFSZ, SIG_IGN);
    std::signal (SIGPIPE, SIG_IGN);
}
} // namespace

int main (int argc, char* argv[])
{
    InterruptCleanup::install();

    // The editor's timer and components need the message manager, also without a display.
    const juce::ScopedJuceInitialiser_GUI gui;

    // The usage text is the tool's own, so the commands carry no descriptions.
    juce::ConsoleApplication app;
    app.addCommand ({ "render", {}, {}, {}, Commands::render });
    app.addCommand ({ "snapshot", {}, {}, {}, Commands::snapshot });
    app.addCommand ({ "demo", {}, {}, {}, Commands::demo });
    app.addCommand ({ "help|--help|-h", {}, {}, {}, [] (const juce::ArgumentList&) { std::cout << Commands::usage(); } });

    // The system hands over UTF-8, which JUCE's own constructor would take for ASCII.
    juce::StringArray words;

    for (int i = 1; i < argc; ++i)
        words.add (juce::String::fromUTF8 (argv[i]));

    const juce::ArgumentList arguments (juce::String::fromUTF8 (argv[0]), words);

    if (app.findCommand (arguments, true) == nullptr)
    {
        std::cerr << (arguments.size() == 0 ? juce::String ("no command given")
                                            : "unknown command " + arguments[0].text)
                  << "\n"
                  << Commands::usage();
        return 1;
    }

    return app.findAndRunCommand (arguments, true);
}
