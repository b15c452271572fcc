#include "editor/ButtonLookAndFeel.h"
#include "editor/ComboLookAndFeel.h"
#include "editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
namespace lookandfeeltests
{
namespace
{
using editortest::brightestPixel;
using editortest::brightness;
using editortest::pixel;
using editortest::warmth;

struct ButtonState
{
    bool on = false, highlighted = false, down = false;
};

// A button of the given ID and size drawn by the shared button look, body and text, onto black.
juce::Image drawButton (const juce::String& componentId, int width, int height, ButtonState state, const juce::String& text = "TEXT")
{
    juce::TextButton button (text);
    button.setComponentID (componentId);
    button.setSize (width, height);
    button.setToggleState (state.on, juce::dontSendNotification);

    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    buttonLookAndFeel().drawButtonBackground (g, button, juce::Colours::red, state.highlighted, state.down);
    buttonLookAndFeel().drawButtonText (g, button, state.highlighted, state.down);
    return image;
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

juce::String withLeadingStar (juce::juce_wchar star, const char* name)
{
    return juce::String::charToString (star) + " " + name;
}

constexpr juce::juce_wchar filledStar = 0x2605, hollowStar = 0x2606;

// One popup item drawn into a 200 x 24 strip of the menu background.
juce::Image drawMenuItem (const juce::String& text, bool active, bool highlighted, bool separator = false)
{
    juce::Image image (juce::Image::ARGB, 200, 24, true);
    juce::Graphics g (image);
    comboLookAndFeel().drawPopupMenuBackground (g, 200, 24);
    comboLookAndFeel().drawPopupMenuItem (g, { 0, 0, 200, 24 }, separator, active, highlighted, false, false, text, {}, nullptr, nullptr);
    return image;
}
} // namespace

TEST (ButtonLook, ChoosesTheStyleByTheExactComponentId)
{
    // Any ID but the four styles' draws the plain style; the comparison is case-sensitive.
    const auto plain = drawButton ({}, 120, 28, {});
    for (const auto* id : { "Tab-Button", "primary", "effect-toggle ", "about" })
        EXPECT_TRUE (sameImages (drawButton (id, 120, 28, {}), plain)) << id;

    for (const auto* id : { "tab-button", "primary-action", "secondary-action", "effect-toggle" })
        EXPECT_FALSE (sameImages (drawButton (id, 120, 28, {}), plain)) << id;
}

TEST (ButtonLook, TabButtonsShowTheirToggleStateWhetherOrNotClicksToggleIt)
{
    const auto off = drawButton ("tab-button", 132, 30, {});
    const auto on = drawButton ("tab-button", 132, 30, { true });

    // The underline near the bottom edge lights only when on.
    EXPECT_GT (warmth (pixel (on, 66.0f, 30.0f - 2.8f)), 100);
    EXPECT_LT (brightness (pixel (off, 66.0f, 30.0f - 2.8f)), 120);

    // The caption turns from grey to orange.
    const juce::Rectangle<int> textArea (10, 0, 112, 30);
    EXPECT_LT (std::abs (warmth (brightestPixel (off, textArea))), 12);
    EXPECT_GT (warmth (brightestPixel (on, textArea)), 80);

    // Highlight brightens an off tab's edge and caption.
    const auto hover = drawButton ("tab-button", 132, 30, { false, true });
    EXPECT_GT (brightness (pixel (hover, 66.0f, 1.3f)), brightness (pixel (off, 66.0f, 1.3f)));
    EXPECT_GT (brightness (brightestPixel (hover, textArea)), brightness (brightestPixel (off, textArea)));
}

TEST (ButtonLook, ActionButtonsAreTintedByTheirAccent)
{
    const auto primary = drawButton ("primary-action", 184, 25, {});
    const auto secondary = drawButton ("secondary-action", 184, 25, {});
    const auto plain = drawButton ({}, 184, 25, {});

    // The body's top-left corner carries the tint; the edge half-way up the left side the glow.
    const juce::Point<float> tintAndGlow[] { { 6.0f, 5.0f }, { 1.5f, 12.5f } };
    for (const auto [x, y] : tintAndGlow)
    {
        EXPECT_GT (warmth (pixel (primary, x, y)), warmth (pixel (secondary, x, y))) << x;
        EXPECT_GT (warmth (pixel (secondary, x, y)), 12) << x;
        EXPECT_LT (std::abs (warmth (pixel (plain, x, y))), 8) << x;
    }

    const juce::Rectangle<int> textArea (18, 0, 148, 25);
    EXPECT_GT (warmth (brightestPixel (primary, textArea)), 80);
    EXPECT_GT (warmth (brightestPixel (secondary, textArea)), 60);
    EXPECT_LT (std::abs (warmth (brightestPixel (plain, textArea))), 12);

    // Pressing dims the glow of an action button.
    const auto pressed = drawButton ("primary-action", 184, 25, { false, false, true });
    EXPECT_LT (brightness (pixel (pressed, 6.0f, 5.0f)), brightness (pixel (primary, 6.0f, 5.0f)));
}

TEST (ButtonLook, EffectTogglesShowTheirStateOnTheIndicatorDot)
{
    // The dot's centre lies 16.8 px from the right edge, half-way down.
    const float x = 184.0f - 16.8f, y = 12.5f;

    const auto on = pixel (drawButton ("effect-toggle", 184, 25, { true }), x, y);
    const auto off = pixel (drawButton ("effect-toggle", 184, 25, {}), x, y);
    const auto plain = pixel (drawButton ({}, 184, 25, { true }), x, y);

    EXPECT_GT (on.getRed(), 190);
    EXPECT_GT (warmth (on), 100);
    EXPECT_GT (off.getBlue(), off.getRed() + 20);
    EXPECT_LT (brightness (plain), 90);

    // The caption keeps clear of the dot: nothing of it is drawn in the 18 px before it.
    const auto longCaption = drawButton ("effect-toggle", 184, 25, {}, "WWWWWWWWWWWWWWWWWWWWWWWW");
    EXPECT_LT (brightness (brightestPixel (longCaption, { 184 - 36, 6, 12, 13 })), 120);
}

TEST (ButtonLook, NarrowButtonsTakeTheLargerGlyph)
{
    // "<", ">" and the star (36 px or narrower) draw their text larger than SAVE-sized buttons.
    const auto inkHeight = [] (const juce::Image& image)
    {
        int top = image.getHeight(), bottom = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (brightness (pixel (image, static_cast<float> (x), static_cast<float> (y))) > 300)
                    top = juce::jmin (top, y), bottom = juce::jmax (bottom, y);
        return bottom - top + 1;
    };

    EXPECT_GT (inkHeight (drawButton ({}, 36, 30, {}, "H")), inkHeight (drawButton ({}, 37, 30, {}, "H")));
}

TEST (ComboLook, MenuBackgroundAndSeparator)
{
    juce::Image background (juce::Image::ARGB, 200, 24, true);
    {
        juce::Graphics g (background);
        comboLookAndFeel().drawPopupMenuBackground (g, 200, 24);
    }

    // A near-black gradient in a faint white frame.
    const auto inside = pixel (background, 100.0f, 4.0f);
    EXPECT_LT (brightness (inside), 70);
    EXPECT_GT (brightness (pixel (background, 0.0f, 4.0f)), brightness (inside) + 15);

    // A separator is one faint line across the middle, 10 px short of either end, and nothing else.
    const auto separator = drawMenuItem ({}, true, false, true);
    EXPECT_GT (brightness (pixel (separator, 100.0f, 12.0f)), brightness (pixel (background, 100.0f, 12.0f)) + 15);
    EXPECT_EQ (pixel (separator, 5.0f, 12.0f), pixel (background, 5.0f, 12.0f));
    for (const auto y : { 2, 9, 15, 21 })
        EXPECT_EQ (pixel (separator, 100.0f, static_cast<float> (y)), pixel (background, 100.0f, static_cast<float> (y))) << y;

    EXPECT_FLOAT_EQ (comboLookAndFeel().getPopupMenuFont().getHeight(), 13.0f);
}

TEST (ComboLook, TintsOnlyFilledStarItemsAsFavourites)
{
    const auto favourite = withLeadingStar (filledStar, "Glass Bell");
    const auto other = withLeadingStar (hollowStar, "Glass Bell");

    // Left of the text, inside the item's rounded row: a favourite is tinted even when not highlighted.
    const auto background = pixel (drawMenuItem ("Plain", true, false), 8.0f, 12.0f);
    EXPECT_GT (brightness (pixel (drawMenuItem (favourite, true, false), 8.0f, 12.0f)), brightness (background));
    EXPECT_EQ (pixel (drawMenuItem (other, true, false), 8.0f, 12.0f), background);

    // Highlighted rows are filled; a favourite's fill starts whiter.
    const auto highlightedFavourite = pixel (drawMenuItem (favourite, true, true), 8.0f, 3.0f);
    const auto highlightedOther = pixel (drawMenuItem (other, true, true), 8.0f, 3.0f);
    EXPECT_GT (brightness (highlightedOther), brightness (background));
    EXPECT_GT (brightness (highlightedFavourite), brightness (highlightedOther));

    // Text: brighter when highlighted, much dimmer when disabled, favourite or not.
    const juce::Rectangle<int> textArea (12, 0, 176, 24);
    for (const auto& text : { favourite, other })
    {
        SCOPED_TRACE (text);
        const auto normal = brightness (brightestPixel (drawMenuItem (text, true, false), textArea));
        EXPECT_GT (brightness (brightestPixel (drawMenuItem (text, true, true), textArea)), normal);
        EXPECT_LT (brightness (brightestPixel (drawMenuItem (text, false, false), textArea)), normal * 6 / 10);
        EXPECT_GT (warmth (brightestPixel (drawMenuItem (text, true, false), textArea)), 60);
    }
}
} // namespace lookandfeeltests
} // namespace
