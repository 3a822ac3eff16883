#include "editor/RingLayout.h"
#include "plugin/PluginProcessor.h"
#include "tests/editor/WindowCloser.h"
#include "tests/support/Ink.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

// The Standalone app in a real X window on a virtual screen: its picture, and a drag
// with the real pointer, seen from outside through the state the app saves on quitting.
namespace
{
// Runs a command to its end, at most 20 s, and returns what it printed.
juce::String run (juce::StringArray command)
{
    command.insert (0, "20");
    command.insert (0, "timeout");
    Program program;
    return program.process.start (command, juce::ChildProcess::wantStdOut) ? program.process.readAllProcessOutput()
                                                                           : juce::String();
}

bool isBlank (const juce::Image& image)
{
    const auto first = image.getPixelAt (0, 0);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != first)
                return false;
    return true;
}

// The editor's top-left corner on the screen: where the first row white all across the
// editor's width starts. Ring 0's top row is white, and nothing else on the screen is.
std::optional<juce::Point<int>> findEditor (const juce::Image& screen, int width)
{
    for (int y = 0; y < screen.getHeight(); ++y)
    {
        auto whiteRun = 0;
        for (int x = 0; x < screen.getWidth(); ++x)
        {
            whiteRun = ink::of (screen, x, y) == 0 ? whiteRun + 1 : 0;
            if (whiteRun == width)
                return juce::Point<int> (x - width + 1, y);
        }
    }
    return {};
}
} // namespace

class StandaloneWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        if (display.name.isEmpty())
        {
            if (VirtualDisplay::isRequired())
                FAIL() << "Xvfb cannot start, and QUILLBRAMBLE_REQUIRE_XVFB says this run needs it";

            GTEST_SKIP() << "Xvfb cannot start here, so there is no X display to open the Standalone window on";
        }

        // A home of its own: the app keeps its settings, and the state it saves on
        // quitting, in ~/.config/Quillbramble.settings.
        home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quillbramble-window", "");
        ASSERT_TRUE (home.createDirectory());
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("DISPLAY", display.name.toRawUTF8(), 1);
        prepareHome();

        closer = std::make_unique<WindowCloser> (display.name.toStdString());
        ASSERT_TRUE (closer->isConnected());
        ASSERT_TRUE (app.process.start (QUILLBRAMBLE_STANDALONE, juce::ChildProcess::wantStdErr));

        window = run ({ "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Quillbramble$" })
                     .upToFirstOccurrenceOf ("\n", false, false)
                     .getLargeIntValue();
        ASSERT_NE (window, 0) << "no Quillbramble window appeared";

        // The window is mapped before it is painted: wait for the editor to show.
        for (auto attempts = 0; attempts < 100 && ! editor; ++attempts)
        {
            screen = screenshot();
            editor = findEditor (screen, layout.size);
            if (! editor)
                juce::Thread::sleep (200);
        }
    }

    void TearDown() override
    {
        home.deleteRecursively();
    }

    // Called before the app starts, with the home in place.
    virtual void prepareHome() {}

    juce::File settingsFile() const { return home.getChildFile (".config/Quillbramble.settings"); }

    juce::Image screenshot() const
    {
        const auto file = home.getChildFile ("screen.png");
        run ({ "import", "-window", "root", file.getFullPathName() });
        return juce::ImageFileFormat::loadFrom (file);
    }

    juce::Point<int> onScreen (juce::Point<int> inEditor) const { return *editor + inEditor; }

    // Closes the window as a user would and returns the state the app saved on quitting.
    juce::MemoryBlock quitAndReadSavedState()
    {
        juce::MemoryBlock state;

        if (! closer->close ((unsigned long) window))
            return state;

        EXPECT_TRUE (app.process.waitForProcessToFinish (20000)) << "the app did not quit when its window was closed";

        // A sanitizer's report makes the exit code fail; debug builds print JUCE's own.
        const auto errors = app.process.readAllProcessOutput();
        EXPECT_EQ (app.process.getExitCode(), 0u) << errors;
        EXPECT_FALSE (errors.contains ("Leaked objects detected") || errors.contains ("JUCE Assertion failure")) << errors;
        const juce::PropertiesFile settings (settingsFile(), {});
        state.fromBase64Encoding (settings.getValue ("filterState"));
        return state;
    }

    VirtualDisplay display;
    juce::File home;
    std::unique_ptr<WindowCloser> closer;
    Program app;
    juce::int64 window = 0;
    juce::Image screen;
    std::optional<juce::Point<int>> editor;
    RingLayout layout;
};

TEST_F (StandaloneWindow, ShowsTheGuideCirclesWhereTheLayoutPutsThem)
{
    ASSERT_TRUE (screen.isValid());
    ASSERT_FALSE (isBlank (screen)) << "the screen shows nothing";
    ASSERT_TRUE (editor.has_value()) << "no white editor " << layout.size << " wide on the screen";

    const auto centre = onScreen ({ (int) layout.centre, (int) layout.centre }).toFloat();
    const auto w = layout.ringWidth;
    const auto guideRadius = [w] (const juce::Rectangle<float>& square) { return square.getWidth() / 2.0f - w / 2.0f; };

    const auto solid = ink::around (screen, centre, guideRadius (layout.dryWetBounds) + 10.0f, 1000);
    EXPECT_EQ (ink::dashes (solid).cover, 1.0f) << "solid circle";

    for (const auto* square : { &layout.readSpeedBounds, &layout.bufferSizeBounds, &layout.feedbackBounds })
    {
        const auto dashes = ink::dashes (ink::around (screen, centre, guideRadius (*square), 4000));
        EXPECT_GT (dashes.count, 40) << "circle of radius " << guideRadius (*square);
        EXPECT_GT (dashes.cover, 0.1f) << "circle of radius " << guideRadius (*square);
        EXPECT_LT (dashes.cover, 0.9f) << "circle of radius " << guideRadius (*square);
    }

    // Between the circles, the panel is white. Straight down, the head display marks
    // the read pointer and the heads of a record not yet published (no audio runs here).
    for (const auto radius : { 16.0f, 83.0f, 152.0f, 189.0f, 235.0f })
    {
        const auto inked = ink::around (screen, centre, radius, 1000, ink::white + 1);
        for (size_t k = 0; k < inked.size(); ++k)
        {
            const auto straightDown = std::abs (static_cast<int> (k) - 500) <= 10;
            EXPECT_TRUE (! inked[k] || straightDown) << "radius " << radius << ", point " << k;
        }
    }
}

TEST_F (StandaloneWindow, ARealDragOnARingMovesOnlyItsParameter)
{
    ASSERT_TRUE (editor.has_value()) << "no white editor " << layout.size << " wide on the screen";

    // Up by 60 pixels, from the middle of the read-offset band above the centre.
    const auto from = onScreen ({ (int) layout.centre, (int) (layout.readOffsetBounds.getY() + layout.ringWidth / 2.0f) });
    const auto x = juce::String (from.x), y = juce::String (from.y);
    run ({ "xdotool", "mousemove", x, y, "sleep", "0.2", "mousedown", "1", "sleep", "0.2",
           "mousemove", x, juce::String (from.y - 30), "sleep", "0.2",
           "mousemove", x, juce::String (from.y - 60), "sleep", "0.2", "mouseup", "1", "sleep", "0.2" });

    const auto state = quitAndReadSavedState();
    ASSERT_GT (state.getSize(), 0u) << "the app saved no state on quitting";

    QuillbrambleProcessor saved, untouched;
    saved.setStateInformation (state.getData(), (int) state.getSize());

    for (const auto& definition : parameters::table)
    {
        const auto* id = definition.id;
        const auto before = untouched.valueTreeState.getParameter (id)->getValue();
        const auto after = saved.valueTreeState.getParameter (id)->getValue();

        // A control's whole range spans 250 pixels of drag.
        if (juce::String (id) == "read_offset")
        {
            EXPECT_NEAR (after, before + 60.0f / 250.0f, 0.005f) << id;
        }
        else
        {
            EXPECT_FLOAT_EQ (after, before) << id;
        }
    }
}

// A settings file whose saved state is corrupt, as a damaged disk or a careless edit
// can leave it, with a size the framework's decoder would try to allocate.
class StandaloneWindowWithCorruptSettings : public StandaloneWindow
{
protected:
    void prepareHome() override
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        juce::PropertiesFile settings (settingsFile(), {});
        settings.setValue ("filterState", "-1.AAAA");
        ASSERT_TRUE (settings.saveIfNeeded());
    }
};

// The app starts as a new one would, shows its window and saves a good state again.
TEST_F (StandaloneWindowWithCorruptSettings, StartsWithItsDefaults)
{
    ASSERT_TRUE (editor.has_value()) << "no white editor " << layout.size << " wide on the screen";

    const auto state = quitAndReadSavedState();
    juce::MemoryBlock fresh;
    QuillbrambleProcessor {}.getStateInformation (fresh);
    EXPECT_EQ (state, fresh);
}
