#include "editor/AboutOverlay.h"

#include "editor/ButtonLookAndFeel.h"
#include "editor/MainViewControls.h"

#include <cmath>

namespace
{
constexpr int cardWidth = 430, cardHeight = 250;
constexpr int cardMargin = 24;
constexpr float cardCorner = 18.0f;

// The maker's web address, on a domain reserved for examples until the maker's own site exists.
constexpr const char* makerWebAddress = "www.pelkoaudio.example";

// A length at the card's scale, rounded to the nearest pixel, halves away from zero.
int scaled (int length, float scale)
{
    return static_cast<int> (std::lround (static_cast<double> (length) * static_cast<double> (scale)));
}

struct TextLine
{
    juce::String text;
    juce::uint32 colour;
    float fontHeight;
    int lineHeight;   // a line without text is a gap
};

std::array<TextLine, 9> cardLines()
{
    const juce::String maker (JucePlugin_Manufacturer);
    const auto copyright = juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 2026 ")) + maker;

    return { {
        { mainview::productName, 0xFFEAAF73, 24.0f, 32 },
        { "by " + maker, 0xFFDB9550, 14.0f, 22 },
        { {}, 0, 0.0f, 10 },
        { "Version " JucePlugin_VersionString, 0xFFE3AB70, 13.0f, 19 },
        { {}, 0, 0.0f, 10 },
        { mainview::productSubtitle, 0xFFE3AB70, 13.0f, 19 },
        { {}, 0, 0.0f, 10 },
        { copyright, 0xFFE3AB70, 13.0f, 19 },
        { makerWebAddress, 0xFFEAAF73, 13.0f, 19 },
    } };
}
} // namespace

QuoraneHalmoAudioProcessorEditor::AboutOverlay::AboutOverlay (QuoraneHalmoAudioProcessorEditor& owner)
    : editor (owner)
{
    closeButton.setButtonText ("Close");
    closeButton.setLookAndFeel (&buttonLookAndFeel());
    closeButton.onClick = [this] { editor.closeAbout(); };
    addAndMakeVisible (closeButton);

    setInterceptsMouseClicks (true, true);

    // JUCE keeps the editor's resize corner in front of every child that is not kept on top
    // itself. Kept on top too, and added after the corner, the overlay covers and dims the corner
    // with the rest of the window and takes its clicks while it shows.
    setAlwaysOnTop (true);
}

QuoraneHalmoAudioProcessorEditor::AboutOverlay::~AboutOverlay()
{
    closeButton.setLookAndFeel (nullptr);
}

float QuoraneHalmoAudioProcessorEditor::AboutOverlay::getCardScale() const
{
    const auto scale = juce::jmin (static_cast<float> (editor.getHeight()) / static_cast<float> (designHeight),
                                   static_cast<float> (editor.getWidth()) / static_cast<float> (designWidth));
    return juce::jlimit (0.85f, 1.35f, scale);
}

juce::Rectangle<int> QuoraneHalmoAudioProcessorEditor::AboutOverlay::getCardBounds() const
{
    const auto scale = getCardScale();
    const auto width = juce::jmin (scaled (cardWidth, scale), juce::jmax (0, getWidth() - 2 * cardMargin));
    const auto height = juce::jmin (scaled (cardHeight, scale), juce::jmax (0, getHeight() - 2 * cardMargin));
    return { getWidth() / 2 - width / 2, getHeight() / 2 - height / 2, width, height };
}

void QuoraneHalmoAudioProcessorEditor::AboutOverlay::mouseUp (const juce::MouseEvent& event)
{
    if (! getCardBounds().contains (event.x, event.y))
        editor.closeAbout();
}

void QuoraneHalmoAudioProcessorEditor::AboutOverlay::resized()
{
    const auto card = getCardBounds();
    const auto scale = getCardScale();
    const auto strip = card.withTop (card.getBottom() - juce::jmin (card.getHeight(), 42));
    const auto width = scaled (86, scale), height = scaled (25, scale);

    closeButton.setBounds (card.getX() + (card.getWidth() - width) / 2, strip.getY() + (strip.getHeight() - height) / 2, width, height);
}

void QuoraneHalmoAudioProcessorEditor::AboutOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (static_cast<juce::uint8> (173)));

    const auto cardArea = getCardBounds();
    const auto card = cardArea.toFloat();

    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (107)));
    g.fillRoundedRectangle (card.translated (0.0f, 8.0f), cardCorner);

    juce::ColourGradient fill (juce::Colour (0xF517130Eu), card.getTopLeft(), juce::Colour (0xFA130E0Bu), card.getBottomRight(), false);
    fill.addColour (0.48, juce::Colour (0xFA15110Du));
    g.setGradientFill (fill);
    g.fillRoundedRectangle (card, cardCorner);

    g.setColour (juce::Colour (0x4CE29A52u));
    g.drawRoundedRectangle (card, cardCorner, 1.5f);
    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (41)));
    g.drawRoundedRectangle (card.reduced (3.0f), 15.0f, 1.0f);

    // The lines stack from the top of the text area; the fonts keep their sizes at every scale.
    auto textArea = cardArea.reduced (24, 22);

    for (const auto& line : cardLines())
    {
        const auto row = textArea.removeFromTop (juce::jmin (line.lineHeight, textArea.getHeight()));
        if (line.text.isEmpty())
            continue;

        g.setColour (juce::Colour (line.colour));
        g.setFont (juce::Font (line.fontHeight, juce::Font::plain));
        g.drawText (line.text, row, juce::Justification::centred, true);
    }
}

//==============================================================================================
// Opening and closing, by the editor's ABOUT button and the overlay's Close button or a click
// outside the card.

void QuoraneHalmoAudioProcessorEditor::openAbout()
{
    if (aboutOverlay == nullptr)
        return;

    aboutOverlay->setBounds (getLocalBounds());
    aboutOverlay->setVisible (true);
    aboutOverlay->toFront (true);
}

void QuoraneHalmoAudioProcessorEditor::closeAbout()
{
    if (aboutOverlay == nullptr)
        return;

    aboutOverlay->setVisible (false);
    aboutButton.toFront (true);
}
