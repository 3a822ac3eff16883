#include "editor/RingLayout.h"
#include "tests/support/OpenEditor.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace
{
// The parameter on each ring, ring 1 first.
constexpr std::array<const char*, 7> ringParameters { "read_offset", "buffer_size", "read_speed", "feedback",
                                                      "head_ratio", "nb_head", "dry_wet" };

// Ring 1 to 7 for a control, 0 for the background panel, -1 for anything else. The
// controls are stacked in ring order above the panel, so a child's index is its ring.
int ringAt (const OpenEditor& open, juce::Point<int> p)
{
    auto& editor = *open.editor;
    const auto index = editor.getIndexOfChildComponent (editor.getComponentAt (p));
    return index >= 0 && index <= 7 ? index : -1;
}

void expectSlidersOnRings (const OpenEditor& open, int side)
{
    RingLayout expected;
    expected.update (side);

    for (int ring = 1; ring <= 7; ++ring)
        EXPECT_EQ (open.editor->getChildComponent (ring)->getBounds(), expected.rings[(size_t) ring]->toNearestInt())
            << "ring " << ring << " at side " << side;
}

// Presses the left button where a click at `from` would land, moves it vertically by
// `dy` and releases it, as the mouse source would deliver it.
void dragVertically (juce::Component& editor, juce::Point<int> from, int dy)
{
    auto* target = editor.getComponentAt (from);
    ASSERT_NE (target, nullptr);

    const auto down = target->getLocalPoint (&editor, from).toFloat();
    const auto now = juce::Time::getCurrentTime();
    const auto event = [&] (juce::Point<float> position, bool dragged) {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                 juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, target, target, now, down, now, 1, dragged);
    };

    const auto end = down.translated (0.0f, (float) dy);
    target->mouseDown (event (down, false));
    target->mouseDrag (event (down.translated (0.0f, (float) dy / 2.0f), true));
    target->mouseDrag (event (end, true));
    target->mouseUp (event (end, true));
}
} // namespace

TEST (QuillbrambleEditor, OpensAt600WithTheRingsAndItsTimer)
{
    const OpenEditor open;
    auto& editor = *open.editor;

    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 600, 600));
    EXPECT_EQ (editor.getChildComponent (0)->getBounds(), editor.getLocalBounds());
    expectSlidersOnRings (open, 600);
    EXPECT_EQ (editor.getChildComponent (7)->getBounds(), juce::Rectangle<int> (259, 259, 82, 82));

    auto& timer = dynamic_cast<juce::Timer&> (editor);
    EXPECT_TRUE (timer.isTimerRunning());
    EXPECT_EQ (timer.getTimerInterval(), 16);
    EXPECT_TRUE (editor.isResizable());
}

TEST (QuillbrambleEditor, LaysTheRingsOnTheSmallerSideAnchoredTopLeft)
{
    struct Case
    {
        int width, height, side;
        juce::Rectangle<int> dryWet;
    };
    for (const auto c : { Case { 500, 500, 500, { 217, 217, 66, 66 } }, Case { 800, 800, 800, { 350, 350, 100, 100 } },
                          Case { 700, 560, 560, {} }, Case { 520, 640, 520, {} } })
    {
        const OpenEditor open;
        open.editor->setSize (c.width, c.height);

        expectSlidersOnRings (open, c.side);
        EXPECT_EQ (open.editor->getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height));
        if (! c.dryWet.isEmpty())
        {
            EXPECT_EQ (open.editor->getChildComponent (7)->getBounds(), c.dryWet) << c.side;
        }
    }
}

TEST (QuillbrambleEditor, RefusesWidthsBelow500AndStaysSquare)
{
    const OpenEditor open;
    auto& editor = *open.editor;
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    const juce::Rectangle<int> anywhere { 0, 0, 100000, 100000 };
    for (const auto proposed : { juce::Rectangle<int> (0, 0, 400, 400), juce::Rectangle<int> (0, 0, 499, 700),
                                 juce::Rectangle<int> (0, 0, 300, 520), juce::Rectangle<int> (0, 0, 900, 900) })
    {
        auto bounds = proposed;
        constrainer->checkBounds (bounds, editor.getBounds(), anywhere, false, false, true, true);
        EXPECT_GE (bounds.getWidth(), 500) << proposed.toString();
        EXPECT_EQ (bounds.getWidth(), bounds.getHeight()) << proposed.toString();
    }

    auto bounds = juce::Rectangle<int> (0, 0, 900, 900);
    constrainer->checkBounds (bounds, editor.getBounds(), anywhere, false, false, true, true);
    EXPECT_EQ (bounds.getWidth(), 900) << "no upper limit";

    editor.setBoundsConstrained ({ 0, 0, 300, 300 });
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 500, 500));
    expectSlidersOnRings (open, 500);
}

TEST (QuillbrambleEditor, ClicksReachTheInnermostDiscThatContainsThem)
{
    const OpenEditor open;

    // clang-format off
    struct Case { juce::Point<int> point; int ring; };
    const Case cases[] {
        // The middle of each band, straight above the centre, and on the centre.
        { { 300, 18 }, 0 }, { { 300, 55 }, 1 }, { { 300, 92 }, 2 }, { { 300, 129 }, 3 },
        { { 300, 166 }, 4 }, { { 300, 203 }, 5 }, { { 300, 240 }, 6 }, { { 300, 300 }, 7 },
        // Bands to the right, below and to the left of the centre.
        { { 580, 300 }, 0 }, { { 545, 300 }, 1 }, { { 300, 508 }, 2 }, { { 129, 300 }, 3 },
        // Just inside the read-offset disc, whose radius is 263, and just outside it.
        { { 115, 115 }, 1 }, { { 114, 114 }, 0 },
        // Near the corners of the squares, outside their discs: they fall through to a
        // larger ring, not always the next one.
        { { 5, 5 }, 0 }, { { 39, 39 }, 0 }, { { 76, 76 }, 0 }, { { 113, 487 }, 0 }, { { 150, 150 }, 2 },
        { { 187, 187 }, 3 }, { { 187, 413 }, 3 }, { { 224, 224 }, 5 }, { { 261, 261 }, 6 },
        // The dry/wet control, 82 x 82 at (259, 259): its own corners are refused.
        { { 300, 300 }, 7 }, { { 300, 259 }, 7 }, { { 259, 300 }, 7 }, { { 259, 259 }, 6 }, { { 340, 340 }, 6 },
    };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_EQ (ringAt (open, c.point), c.ring) << c.point.toString();
}

TEST (QuillbrambleEditor, AVerticalDragOnARingMovesOnlyItsParameter)
{
    // Points in the middle of each band above the centre, ring 1 first, then the centre.
    // clang-format off
    const std::array<juce::Point<int>, 7> points { { { 300, 55 }, { 300, 92 }, { 300, 129 }, { 300, 166 },
                                                     { 300, 203 }, { 300, 240 }, { 300, 300 } } };
    // clang-format on

    for (size_t ring = 0; ring < points.size(); ++ring)
    {
        OpenEditor open;
        auto& tree = open.processor.valueTreeState;
        for (const auto* id : ringParameters)
            tree.getParameter (id)->setValueNotifyingHost (0.5f);

        std::array<float, 7> before {};
        for (size_t i = 0; i < before.size(); ++i)
            before[i] = tree.getParameter (ringParameters[i])->getValue();

        // Upwards by 60 of the 250 pixels that span a control's whole range.
        dragVertically (*open.editor, points[ring], -60);

        for (size_t i = 0; i < before.size(); ++i)
        {
            auto& parameter = *tree.getParameter (ringParameters[i]);
            const auto after = parameter.getValue();
            if (i == ring)
            {
                const auto& range = parameter.getNormalisableRange();
                const auto expected = range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (before[i] + 0.24f)));
                EXPECT_NE (after, before[i]) << ringParameters[i];
                EXPECT_NEAR (after, expected, 0.002f) << ringParameters[i];
            }
            else
                EXPECT_EQ (after, before[i]) << ringParameters[i] << " moved by a drag on " << ringParameters[ring];
        }
    }
}

TEST (QuillbrambleEditor, TakesAnySizeASquareOfAtLeast500)
{
    for (const auto proposed : { juce::Rectangle<int> (0, 0, 0, 0), juce::Rectangle<int> (0, 0, 1, 1),
                                 juce::Rectangle<int> (0, 0, 700, 0), juce::Rectangle<int> (0, 0, 0, 700) })
    {
        const OpenEditor open;
        open.editor->setBoundsConstrained (proposed);
        EXPECT_EQ (open.editor->getWidth(), open.editor->getHeight()) << proposed.toString();
        EXPECT_GE (open.editor->getWidth(), 500) << proposed.toString();
    }
}

namespace
{
// The editor in a host's window, sized as JUCE's VST3 wrapper sizes it: the window is
// the editor's bounds seen through its scale, and a new scale keeps the editor's own size.
struct ScaledWindow
{
    explicit ScaledWindow (juce::Component& e) : editor (e)
    {
        window.addAndMakeVisible (editor);
        area = window.getLocalArea (&editor, editor.getLocalBounds());
    }

    juce::Rectangle<int> scale (float factor)
    {
        const auto editorArea = editor.getLocalArea (&window, area);
        dynamic_cast<juce::AudioProcessorEditor&> (editor).setScaleFactor (factor);
        editor.setBounds (editorArea.withPosition (0, 0));
        area = window.getLocalArea (&editor, editor.getLocalBounds());
        return area;
    }

    juce::Component& editor;
    juce::Component window;
    juce::Rectangle<int> area;
};
} // namespace

TEST (QuillbrambleEditor, IgnoresAScaleThatIsNotAFinitePositiveNumberAndBoundsTheOthers)
{
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const juce::Rectangle<int> own { 0, 0, 600, 600 };

    // clang-format off
    struct Case { float scale; juce::Rectangle<int> window; };
    const Case cases[] {
        { 0.0f, own }, { -0.0f, own }, { nan, own }, { inf, own }, { -inf, own }, { -2.0f, own },
        { 2.0f, { 0, 0, 1200, 1200 } }, { 1.5f, { 0, 0, 900, 900 } },
        { 1e30f, { 0, 0, 4800, 4800 } }, { 1e-30f, { 0, 0, 150, 150 } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        const OpenEditor open;
        ScaledWindow host (*open.editor);

        EXPECT_EQ (host.scale (c.scale).toString(), c.window.toString()) << c.scale;
        EXPECT_EQ (open.editor->getBounds().toString(), own.toString()) << c.scale;
        EXPECT_EQ (host.scale (1.0f).toString(), own.toString()) << "back at 1 from " << c.scale;
    }
}
