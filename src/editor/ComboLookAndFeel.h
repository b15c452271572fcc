#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The popup list that the editor's combo boxes open. Items whose text begins with the filled star
// (U+2605) are favourites and get a warmer tint; everything else, the closed box included, is
// LookAndFeel_V4's, in the colours the box's owner sets.
class QuoraneComboLookAndFeel : public juce::LookAndFeel_V4
{
public:
    QuoraneComboLookAndFeel() = default;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;

    static bool isFavouriteItem (const juce::String& text);
};

// The one instance every editor in the process shares, built on first use (never before JUCE is
// up). A component that takes it sets its look-and-feel back to none before it is destroyed.
QuoraneComboLookAndFeel& comboLookAndFeel();
