#include "editor/TitleFont.h"
#include "tests/support/Ink.h"
#include "tests/support/OpenEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
constexpr auto pi = juce::MathConstants<float>::pi;

// The panel's own picture, painted afresh, in an editor of the given size.
struct Picture
{
    explicit Picture (int size)
    {
        open.editor->setSize (size, size);
        layout.update (size);
        image = open.panel().createComponentSnapshot (open.panel().getLocalBounds());
    }

    // clang-format off
    juce::Point<float> centre() const  { return { layout.centre, layout.centre }; }
    int inkNear (juce::Point<float> p) const  { return ink::near (image, p); }
    int inkOf (int x, int y) const  { return ink::of (image, x, y); }
    juce::Point<float> at (float radius, float angle) const  { return ink::at (centre(), radius, angle); }
    std::vector<bool> around (float radius, int count) const  { return ink::around (image, centre(), radius, count); }
    // clang-format on

    OpenEditor open;
    RingLayout layout;
    juce::Image image;
};

// What a pattern of drawn and skipped lengths gives along a circle of that radius. Each
// dash shows about 3 longer than drawn: the pen's round caps and the pixel neighbourhood
// that ink::near() looks at.
ink::Dashes expectedDashes (float radius, const std::vector<float>& pattern)
{
    auto period = 0.0f, drawn = 0.0f;
    auto dashesPerPeriod = 0;
    for (size_t i = 0; i < pattern.size() * (pattern.size() % 2 == 0 ? 1 : 2); ++i)
    {
        const auto length = pattern[i % pattern.size()];
        period += length;
        if (i % 2 == 0)
        {
            drawn += length + 3.0f;
            ++dashesPerPeriod;
        }
    }

    const auto periods = 2.0f * pi * radius / period;
    return { juce::roundToInt (periods * (float) dashesPerPeriod), drawn / period };
}
} // namespace

TEST (BackgroundComponent, DrawsTheGuideCirclesOnWhite)
{
    // clang-format off
    struct Circle { float radius; std::vector<float> dashes; };
    struct Case { int size; std::vector<Circle> circles; std::vector<float> whiteRadii; };
    const Case cases[] {
        { 600, { { 32.5f, {} }, { 170.5f, { 1, 20 } }, { 207.5f, { 10 } }, { 133.5f, { 7, 10, 1, 10 } } },
          { 0.0f, 16.0f, 83.0f, 152.0f, 189.0f, 235.0f } },
        { 500, { { 27.5f, {} }, { 141.5f, { 1, 20 } }, { 172.5f, { 10 } }, { 110.5f, { 7, 10, 1, 10 } } },
          { 0.0f, 14.0f, 69.0f, 126.0f, 157.0f, 195.0f } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        const Picture picture (c.size);

        for (const auto& circle : c.circles)
        {
            const auto samples = juce::roundToInt (8.0f * pi * circle.radius); // four per pixel of arc
            const auto found = ink::dashes (picture.around (circle.radius, samples));

            if (circle.dashes.empty())
            {
                EXPECT_EQ (found.cover, 1.0f) << "solid circle " << circle.radius << " at " << c.size;
                continue;
            }

            const auto expected = expectedDashes (circle.radius, circle.dashes);
            EXPECT_NEAR (found.count, expected.count, 1) << "circle " << circle.radius << " at " << c.size;
            EXPECT_NEAR (found.cover, expected.cover, 0.03f) << "circle " << circle.radius << " at " << c.size;
        }

        for (const auto radius : c.whiteRadii)
            for (const auto inked : picture.around (radius, 720))
                ASSERT_FALSE (inked) << "ink at radius " << radius << " at " << c.size;

        EXPECT_LE (picture.inkNear ({ 3.0f, 3.0f }), ink::white);
        EXPECT_LE (picture.inkNear ({ (float) c.size - 3.0f, 3.0f }), ink::white);
        EXPECT_LE (picture.inkNear ({ 3.0f, (float) c.size - 3.0f }), ink::white);
    }
}

TEST (BackgroundComponent, SetsTheTwelveLettersAroundRingZero)
{
    for (const auto size : { 600, 500 })
    {
        const Picture picture (size);
        const auto c = picture.layout.centre;
        const auto w = picture.layout.ringWidth;
        const auto innerEdge = picture.layout.readOffsetBounds.getWidth() / 2.0f;

        // Letter i stands at (2i - 11) pi / 14 from the top, its box's centre half a ring
        // width inside the window's edge.
        const auto distance = c - w / 2.0f;
        for (int i = 0; i < 12; ++i)
        {
            const auto angle = (float) (2 * i - 11) * pi / 14.0f;
            const auto centre = picture.at (distance, angle);

            // The letter's ink, looked for within half a ring width of its place.
            juce::Point<float> sum;
            auto pixels = 0;
            for (auto y = (int) (centre.y - w / 2.0f); y <= (int) (centre.y + w / 2.0f); ++y)
                for (auto x = (int) (centre.x - w / 2.0f); x <= (int) (centre.x + w / 2.0f); ++x)
                    if (picture.inkOf (x, y) >= ink::black)
                    {
                        sum += { (float) x + 0.5f, (float) y + 0.5f };
                        ++pixels;
                    }

            ASSERT_GT (pixels, 10) << "letter " << i << " at " << size;
            const auto middle = sum / (float) pixels;
            const auto radius = middle.getDistanceFrom ({ c, c });
            EXPECT_GT (radius, innerEdge) << "letter " << i << " at " << size;
            EXPECT_LT (radius, c) << "letter " << i << " at " << size;
        }

        // No letter stands at the top: the sixth and seventh lie a fourteenth of a
        // half-turn to either side of it.
        EXPECT_LE (picture.inkNear (picture.at (distance, 0.0f)), ink::white) << size;
    }
}

TEST (BackgroundComponent, FitsTheLogoInItsBox)
{
    for (const auto size : { 600, 500 })
    {
        const Picture picture (size);
        const auto c = picture.layout.centre;
        const juce::Rectangle<int> box { (int) c - 15, 2 * (int) c - 40, 30, 30 };

        // All ink in the bottom centre lies in the box, and the wide word mark is scaled
        // to the box's width and centred on its height.
        juce::Rectangle<int> inked;
        for (auto y = box.getY() - 20; y < size; ++y)
            for (auto x = box.getX() - 20; x < box.getRight() + 20; ++x)
                if (picture.inkOf (x, y) > ink::white)
                {
                    ASSERT_TRUE (box.contains (x, y)) << x << ", " << y << " at " << size;
                    inked = inked.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : inked.getUnion ({ x, y, 1, 1 });
                }

        EXPECT_GE (inked.getWidth(), 29) << size;
        EXPECT_LT (inked.getHeight(), 15) << size;
        EXPECT_NEAR (inked.toFloat().getCentreY(), box.toFloat().getCentreY(), 1.0f) << size;
    }
}

TEST (BackgroundComponent, PaintsOnlyWhenItsImageIsInvalid)
{
    OpenEditor open;
    auto& panel = open.panel();
    auto& timer = dynamic_cast<juce::Timer&> (*open.editor);

    // The panel draws from whatever layout it is given, afresh at every paint. Pointed
    // at one of our own that changes before each step, its picture tells which layout
    // it was last painted from: the solid circle of that layout is inked all round.
    RingLayout painted;
    panel.layout = &painted;
    const auto showsLayoutOf = [&] (int size) {
        RingLayout layout;
        layout.update (size);
        const auto radius = layout.dryWetBounds.getWidth() / 2.0f - layout.ringWidth / 2.0f + 10.0f;
        const auto image = open.render();
        for (int k = 0; k < 16; ++k)
            if (ink::near (image, ink::at ({ layout.centre, layout.centre }, radius, 2.0f * pi * (float) k / 16.0f)) <= ink::white)
                return false;
        return true;
    };

    const auto ticks = [&] { for (int i = 0; i < 3; ++i) timer.timerCallback(); };

    struct Step
    {
        const char* what;
        std::function<void()> action;
        bool paints;
    };
    const Step steps[] {
        { "first display", [] {}, true },
        { "timer repaints", ticks, false },
        { "a control moved by the host", [&] { open.processor.valueTreeState.getParameter ("feedback")->setValueNotifyingHost (0.9f); ticks(); }, false },
        { "a resize", [&] { open.editor->setSize (700, 700); }, true },
        { "timer repaints after the resize", ticks, false },
        { "a repaint of the panel itself", [&] { panel.repaint(); }, true },
    };

    // Each step offers a layout other than the one last painted.
    auto lastPainted = 0;
    for (const auto& step : steps)
    {
        const auto offered = lastPainted == 400 ? 640 : 400;
        painted.update (offered);

        step.action();

        EXPECT_EQ (showsLayoutOf (offered), step.paints) << step.what;

        if (step.paints)
        {
            lastPainted = offered;
        }
        else
        {
            EXPECT_TRUE (showsLayoutOf (lastPainted)) << step.what << " lost the cached picture";
        }
    }
}

TEST (BackgroundComponent, TitleIsAnItalicSerifOfHeight50)
{
    // Times New Roman where it is installed, else its metric-compatible stand-in, which
    // the set-up installs.
    const auto installed = juce::Font::findAllTypefaceNames();
    const juce::String expected = installed.contains ("Times New Roman") ? "Times New Roman" : "Liberation Serif";

    const auto font = titleFont();
    EXPECT_EQ (font.getTypefacePtr()->getName(), expected);
    EXPECT_EQ (font.getTypefacePtr()->getStyle(), "Italic");
    EXPECT_EQ (font.getHeight(), 50.0f);
}
