#include "editor/PluginEditor.h"

#include "editor/BoundedImageCache.h"
#include "editor/HeadDisplay.h"

#include "plugin/PluginProcessor.h"

#include <cmath>

QuillbrambleEditor::QuillbrambleEditor (QuillbrambleProcessor& p)
    : AudioProcessorEditor (p),
      exchangeBuffer (p.exchangeBuffer),
      audioProcessor (p)
{
    const auto all = controls();

    for (size_t i = 0; i < all.size(); ++i)
        all[i].attachment = std::make_unique<SliderAttachment> (audioProcessor.valueTreeState, parameters::table[i].id,
                                                                all[i].slider);

    background.layout = &ringLayout;

    // The first child lies under everything else. Its picture changes only with the
    // layout, so it is kept as an image and the 16 ms repaints only blit it; in an image
    // of bounded size, as the window has no upper size.
    addAndMakeVisible (background);
    background.setCachedComponentImage (new BoundedImageCache (background));
    // The panel covers the whole editor, so the editor is opaque too: a repaint then
    // paints or clears nothing of the window or the host beneath it.
    setOpaque (true);

    for (auto* slider : ringSliders())
    {
        addAndMakeVisible (*slider);
        slider->setLookAndFeel (&emptyKnob);
        slider->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, slider->getTextBoxHeight());
    }

    startTimer (16);

    setResizable (true, true);
    constrainer.setFixedAspectRatio (1.0);
    // The height's minimum as well as the width's: the constrainer keeps an empty size
    // as it is, before the aspect ratio, so a host's height of 0 would stay 0.
    constrainer.setMinimumSize (500, 500);
    setConstrainer (&constrainer);

    setSize (ringLayout.size, ringLayout.size);
}

QuillbrambleEditor::~QuillbrambleEditor() = default;

std::array<QuillbrambleEditor::Control, parameters::count> QuillbrambleEditor::controls() noexcept
{
    return { { { dryWetSlider, dryWetAttachment },
               { readSpeedSlider, readSpeedAttachment },
               { bufferSizeSlider, bufferSizeAttachment },
               { feedbackSlider, feedbackAttachment },
               { readOffsetSlider, readOffsetAttachment },
               { headRatioSlider, headRatioAttachment },
               { nbHeadSlider, nbHeadAttachment } } };
}

std::array<circleSlider*, parameters::count> QuillbrambleEditor::ringSliders() noexcept
{
    std::array<circleSlider*, parameters::count> sliders {};
    const auto all = controls();

    for (size_t i = 0; i < all.size(); ++i)
        sliders[static_cast<size_t> (parameters::table[i].ring - 1)] = &all[i].slider;

    return sliders;
}

// A host's scale that is not a finite positive number would make the window empty or
// of no size at all, and the framework could not undo it: it is ignored, and the editor
// keeps its scale. Others are bounded, so that the window asked for stays sane.
void QuillbrambleEditor::setScaleFactor (float newScale)
{
    if (! (std::isfinite (newScale) && newScale > 0.0f))
        return;

    AudioProcessorEditor::setScaleFactor (juce::jlimit (minimumScale, maximumScale, newScale));
}

// The head display, over the panel and the controls, drawn from the values the
// audio side last published.
void QuillbrambleEditor::paintOverChildren (juce::Graphics& g)
{
    ringLayout.update (juce::jmin (getWidth(), getHeight()));

    // Never wait for the audio side: when it holds the lock, the previous copy is drawn.
    if (exchangeBuffer->mutex.try_lock())
    {
        snapshot = exchangeBuffer->values;
        exchangeBuffer->mutex.unlock();
    }

    HeadDisplay (g, ringLayout, snapshot, { thickStroke, thinStroke }, outlines).draw();
}

void QuillbrambleEditor::resized()
{
    // A host may impose a size that is not square: the rings then fill the smaller
    // side, anchored at the top-left corner.
    ringLayout.update (juce::jmin (getWidth(), getHeight()));
    background.setBounds (0, 0, getWidth(), getHeight());

    const auto sliders = ringSliders();

    for (size_t i = 0; i < sliders.size(); ++i)
        sliders[i]->setBounds (ringLayout.rings[i + 1]->toNearestInt());
}

void QuillbrambleEditor::timerCallback()
{
    repaint();
}

// The processor's window is made here, with the editor, so that the processor's side
// never includes the editor's.
juce::AudioProcessorEditor* QuillbrambleProcessor::createEditor()
{
    return new QuillbrambleEditor (*this);
}

bool QuillbrambleProcessor::hasEditor() const
{
    return true;
}
