#include "editor/EditorTestSupport.h"
#include "editor/VisionCore.h"
#include "editor/VisionCorePalette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace visioncoretests
{
namespace
{
using editortest::brightness;
using editortest::Editor;
using editortest::pixel;
using editortest::warmth;
using VisionCore = Editor::VisionCore;
using Clock = VisionCore::Clock;

// A core as the main view holds it (280 x 320, centre 140, 160, disc radius 128), driven by the
// test's own clock so nothing moves unless the test steps it.
struct VisionCoreFixture : ::testing::Test
{
    VisionCoreFixture() { core.setBounds (0, 0, 280, 320); }

    QuoraneHalmoAudioProcessor processor;
    VisionCore core { processor, Clock::outside };
};

// A point at a distance and an angle in degrees from the positive x axis, clockwise on screen.
juce::Point<float> aroundCentre (float distance, float degrees)
{
    const auto radians = juce::degreesToRadians (degrees);
    return juce::Point<float> (140.0f, 160.0f) + juce::Point<float> (std::cos (radians), std::sin (radians)) * distance;
}

void press (juce::Component& target, juce::Point<float> position)
{
    target.mouseDown (editortest::mouseEvent (target, position, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), false));
}

// The core drawn at twice its size over the window's dark background, as people see it.
void writeScreenshotOnBackground (VisionCore& core, const juce::String& fileName)
{
    juce::Image image (juce::Image::ARGB, 2 * core.getWidth(), 2 * core.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xFF140F0Cu));
    g.drawImageAt (core.createComponentSnapshot (core.getLocalBounds(), true, 2.0f), 0, 0);
    editortest::writeScreenshot (image, fileName);
}

juce::StringArray labelTexts (juce::Component& parent)
{
    juce::StringArray texts;
    for (auto* child : parent.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            texts.add (label->getText());
    return texts;
}

juce::Label* labelWithText (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == text)
            return label;
    return nullptr;
}
} // namespace

TEST_F (VisionCoreFixture, PressPicksTheTypeWhoseMarkIsNearestInAngle)
{
    struct Case
    {
        float degrees;
        int type;
    };

    // Marks at 124 + 48.67 n degrees; boundaries half-way between them. The gap at the bottom
    // (56 to 124 degrees) belongs to the last type, even just beside the first mark.
    const Case cases[] = { { 124.5f, 0 }, { 136.0f, 0 }, { 148.0f, 0 }, { 149.0f, 1 }, { 172.7f, 1 }, { 221.0f, 2 },
                           { 270.0f, 3 }, { 320.0f, 4 }, { 0.0f, 5 }, { 7.0f, 5 }, { 56.0f, 6 }, { 90.0f, 6 }, { 123.0f, 6 } };

    for (const auto& c : cases)
    {
        for (const auto distance : { 20.0f, 100.0f })
        {
            SCOPED_TRACE (juce::String (c.degrees) + " degrees at " + juce::String (distance));
            core.slider.setValue (c.type == 3 ? 0.0 : 3.0, juce::sendNotificationSync);
            press (core, aroundCentre (distance, c.degrees));
            EXPECT_EQ (core.getBodyType(), c.type);
            EXPECT_TRUE (labelTexts (core).contains (VisionCore::bodyTypeName (c.type)));
        }
    }

    // A drag keeps picking; within 12 px of the centre there is no angle and nothing changes.
    core.slider.setValue (2.0, juce::sendNotificationSync);
    const auto start = aroundCentre (100.0f, 221.0f), end = aroundCentre (100.0f, 320.0f);
    core.mouseDrag (editortest::mouseEvent (core, end, start, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), true));
    EXPECT_EQ (core.getBodyType(), 4);

    press (core, aroundCentre (11.9f, 270.0f));
    EXPECT_EQ (core.getBodyType(), 4);
    press (core, aroundCentre (12.0f, 270.0f));
    EXPECT_EQ (core.getBodyType(), 3);
}

TEST_F (VisionCoreFixture, TypeTableAndLabelFollowTheSlider)
{
    const char* names[] = { "Wood", "Glass", "Metal", "Hybrid", "Hollow", "Dark Body", "Crystal" };
    const juce::uint32 colours[] = { 0xFFB07848, 0xFFBCE8E0, 0xFFC69660, 0xFFE4AA60, 0xFF966840, 0xFF744E36, 0xFFDCE8D4 };

    for (int type = 0; type < 7; ++type)
    {
        EXPECT_EQ (VisionCore::bodyTypeName (type), names[type]);
        EXPECT_EQ (VisionCore::bodyTypeColour (type), juce::Colour (colours[type]));

        core.slider.setValue (type, juce::sendNotificationSync);
        auto* typeLabel = labelWithText (core, names[type]);
        ASSERT_NE (typeLabel, nullptr) << names[type];
        EXPECT_EQ (typeLabel->findColour (juce::Label::textColourId), juce::Colour (colours[type]).withAlpha (static_cast<juce::uint8> (240)));
    }

    // Types beyond either end take the nearest row.
    EXPECT_EQ (VisionCore::bodyTypeName (-1), "Wood");
    EXPECT_EQ (VisionCore::bodyTypeName (7), "Crystal");
    EXPECT_EQ (VisionCore::bodyTypeColour (99), juce::Colour (0xFFDCE8D4u));

    ASSERT_NE (labelWithText (core, "HALMO CORE"), nullptr);
}

TEST_F (VisionCoreFixture, TakesTheMouseOnlyOnItsDiscAndMargin)
{
    // Disc radius 128 and an 8 px margin: 136 px from the centre.
    EXPECT_TRUE (core.hitTest (140, 160));
    EXPECT_TRUE (core.hitTest (140 + 136, 160));
    EXPECT_FALSE (core.hitTest (140 + 137, 160));
    EXPECT_TRUE (core.hitTest (140, 160 - 136));
    EXPECT_FALSE (core.hitTest (140, 160 - 137));
    EXPECT_FALSE (core.hitTest (2, 2));
    EXPECT_FALSE (core.hitTest (277, 317));
}

TEST (VisionCoreInEditor, APressAndItsDragsWriteTheBodyTypeInsideOneGestureAndParameterChangesMoveIt)
{
    QuoraneHalmoAudioProcessor processor;
    std::unique_ptr<Editor> editor (dynamic_cast<Editor*> (editortest::withParametersAtDefaults (processor).createEditorIfNeeded()));
    auto& core = *editor->visionCore;
    auto* morphMode = processor.parameters.getParameter ("morphMode");
    const juce::ModifierKeys held (juce::ModifierKeys::leftButtonModifier);

    {
        // Crystal, then past the centre (no angle: nothing), then type 5; the gesture closes on release.
        editortest::ParameterEvents events (morphMode);
        const auto start = aroundCentre (100.0f, 90.0f), end = aroundCentre (100.0f, 0.0f);
        press (core, start);
        core.mouseDrag (editortest::mouseEvent (core, aroundCentre (4.0f, 200.0f), start, held, true));
        core.mouseDrag (editortest::mouseEvent (core, end, start, held, true));
        EXPECT_EQ (events.events.joinIntoString (", "), "gesture+, value 1, value " + juce::String (5.0f / 6.0f));
        core.mouseUp (editortest::mouseEvent (core, end, start, juce::ModifierKeys(), true));
        EXPECT_EQ (events.events.strings.getLast(), "gesture-");
        EXPECT_EQ (processor.parameters.getRawParameterValue ("morphMode")->load(), 5.0f);

        // A press at the centre picks nothing and tells the host nothing.
        events.events.clear();
        const auto middle = aroundCentre (5.0f, 30.0f);
        press (core, middle);
        core.mouseUp (editortest::mouseEvent (core, middle, middle, juce::ModifierKeys(), false));
        EXPECT_TRUE (events.events.isEmpty()) << events.events.joinIntoString (", ");
    }

    morphMode->setValueNotifyingHost (morphMode->convertTo0to1 (1.0f));
    EXPECT_EQ (core.getBodyType(), 1);
    EXPECT_NE (labelWithText (core, "Glass"), nullptr);

    // In the window, the core's corners let clicks through to what lies behind; its disc takes them.
    const auto toWindow = [&] (juce::Point<int> designPoint) { return designPoint.transformedBy (editor->getDesignTransform()); };
    editor->setVisible (true);
    EXPECT_EQ (editor->getComponentAt (toWindow ({ 590 - 135, 190 })), &core);
    EXPECT_NE (editor->getComponentAt (toWindow ({ 455, 340 })), &core);
}

// In the window at its smallest, design and largest sizes, on every body type: the core's title
// stays clear of the core's top edge, and a sheet of the seven cores is left for people to look at.
TEST (VisionCoreInEditor, PicturedOnEveryBodyTypeAtEveryWindowSize)
{
    QuoraneHalmoAudioProcessor processor;
    std::unique_ptr<Editor> editor (dynamic_cast<Editor*> (editortest::withParametersAtDefaults (processor).createEditorIfNeeded()));
    auto* morphMode = processor.parameters.getParameter ("morphMode");

    for (const auto& size : { juce::Point<int> (885, 540), juce::Point<int> (1180, 720), juce::Point<int> (2360, 1440) })
    {
        SCOPED_TRACE (size.toString());
        editor->setSize (size.x, size.y);
        const auto coreArea = editor->visionCore->getBoundsInParent();   // the core's cell, in window pixels
        const auto titleEdge = juce::Rectangle<int> (coreArea.getCentreX() - coreArea.getWidth() / 4, coreArea.getY(), coreArea.getWidth() / 2, 1);
        juce::Image sheet (juce::Image::ARGB, coreArea.getWidth() * VisionCore::numBodyTypes, coreArea.getHeight(), true);

        for (int type = 0; type < VisionCore::numBodyTypes; ++type)
        {
            morphMode->setValueNotifyingHost (morphMode->convertTo0to1 (static_cast<float> (type)));
            const auto window = editortest::snapshot (*editor);
            EXPECT_LT (brightness (editortest::brightestPixel (window, titleEdge)), 200) << type;

            juce::Graphics g (sheet);
            g.drawImageAt (window.getClippedImage (coreArea), coreArea.getWidth() * type, 0);
        }

        editortest::writeScreenshot (sheet, "vision-core-types-" + juce::String (size.x) + "x" + juce::String (size.y) + ".png");
    }
}

TEST_F (VisionCoreFixture, PhaseStepsOnlyWhileShowingAndRestartsAfterItsLimit)
{
    for (int i = 0; i < 10; ++i)
        core.advanceAnimation();
    EXPECT_EQ (core.getPhase(), 0.0f) << "hidden";

    if (! editortest::showOnDesktop (core))
        GTEST_SKIP() << "no display";

    core.advanceAnimation();
    EXPECT_FLOAT_EQ (core.getPhase(), 0.045f);

    for (int tick = 2; tick <= 2234; ++tick)
        core.advanceAnimation();
    EXPECT_NEAR (core.getPhase(), 100.53f, 0.01f);

    core.advanceAnimation();
    EXPECT_EQ (core.getPhase(), 0.0f) << "tick 2235";

    // Taken off screen, the core keeps its phase.
    core.advanceAnimation();
    core.removeFromDesktop();
    core.advanceAnimation();
    EXPECT_FLOAT_EQ (core.getPhase(), 0.045f);
}

TEST (VisionCoreTimer, OwnTimerAnimatesOnlyWhileOnScreen)
{
    QuoraneHalmoAudioProcessor processor;
    VisionCore core (processor);
    core.setBounds (0, 0, 280, 320);

    editortest::runMessageLoop (150);
    EXPECT_EQ (core.getPhase(), 0.0f);

    if (! editortest::showOnDesktop (core))
        GTEST_SKIP() << "no display";

    for (int waited = 0; waited < 2000 && core.getPhase() == 0.0f; waited += 10)
        editortest::runMessageLoop (10);
    EXPECT_GT (core.getPhase(), 0.0f);
}

TEST_F (VisionCoreFixture, PictureAtPhaseZeroIsRepeatableAndShowsTheSelectedType)
{
    const auto image = core.createComponentSnapshot (core.getLocalBounds(), true, 1.0f);
    writeScreenshotOnBackground (core, "vision-core-phase0.png");

    // Another core on the same sound draws the same pixels.
    VisionCore again (processor, Clock::outside);
    again.setBounds (core.getBounds());
    const auto second = again.createComponentSnapshot (again.getLocalBounds(), true, 1.0f);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getARGB(), second.getPixelAt (x, y).getARGB()) << x << ", " << y;

    // Outside the halo nothing is painted; the disc is drawn warm; the selected mark (Hybrid, at the
    // top, 84.5 px up) is bright in its colour while the unselected ones are dim.
    EXPECT_EQ (image.getPixelAt (3, 3).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (276, 316).getAlpha(), 0);
    EXPECT_GT (warmth (pixel (image, 140.0f, 205.0f)), 40);   // below the name's plate

    const auto selectedMark = pixel (image, 140.0f, 160.0f - 84.48f);
    EXPECT_GT (warmth (selectedMark), 80) << selectedMark.toDisplayString (false);
    EXPECT_GT (brightness (selectedMark), 450) << selectedMark.toDisplayString (false);

    const auto woodMark = aroundCentre (84.48f, 124.0f);
    EXPECT_LT (brightness (pixel (image, woodMark.x, woodMark.y)), 300);

    // The pointer runs up from the centre towards the selected mark.
    const auto onPointer = pixel (image, 140.0f, 160.0f - 0.45f * 128.0f);
    EXPECT_GT (brightness (onPointer), 450) << onPointer.toDisplayString (false);

    // Selecting Crystal moves the bright mark to the lower right.
    core.slider.setValue (6.0, juce::sendNotificationSync);
    const auto crystal = core.createComponentSnapshot (core.getLocalBounds(), true, 1.0f);
    const auto crystalMark = aroundCentre (84.48f, 56.0f);
    EXPECT_GT (brightness (pixel (crystal, crystalMark.x, crystalMark.y)), 550);
    EXPECT_LT (brightness (pixel (crystal, 140.0f, 160.0f - 84.48f)), 300);
}

// The core clips whatever its children draw beyond its bounds. The title's box holds its font's
// full height inside them, and painted, its letters keep clear of the top edge: none is cut off.
TEST_F (VisionCoreFixture, TitleIsDrawnWholeInsideTheCore)
{
    auto* title = labelWithText (core, "HALMO CORE");
    ASSERT_NE (title, nullptr);
    EXPECT_TRUE (core.getLocalBounds().contains (title->getBounds())) << title->getBounds().toString();
    EXPECT_GE (static_cast<float> (title->getBorderSize().subtractedFrom (title->getLocalBounds()).getHeight()), title->getFont().getHeight());

    const auto image = core.createComponentSnapshot ({ 0, 0, 280, 24 }, true, 2.0f);
    const auto topRow = editortest::brightestPixel (image, { 0, 0, image.getWidth(), 1 });
    EXPECT_LT (brightness (topRow), 120) << topRow.toDisplayString (false);
    EXPECT_GT (brightness (editortest::brightestPixel (image, { 0, 1, image.getWidth(), image.getHeight() - 1 })), 450);
}

// How much lighter the lighter of two colours is, as screens show them: the ratio of their
// relative luminances (linear light, each plus 0.05), 1 for equal colours, 21 for white on black.
double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto linear = [] (juce::uint8 channel)
        {
            const auto v = channel / 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };

    const auto la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

// The centre label names the body type in the type's own colour over the glowing core. Against
// what lies behind its letters (the picture drawn without them) it must stand out on every type
// nearly as well as on black, the dark types included, through the animation.
TEST_F (VisionCoreFixture, CentreLabelStandsOutOnEveryBodyType)
{
    if (! editortest::showOnDesktop (core))
        GTEST_SKIP() << "no display";

    for (int type = 0; type < VisionCore::numBodyTypes; ++type)
    {
        SCOPED_TRACE (VisionCore::bodyTypeName (type));
        core.slider.setValue (type, juce::sendNotificationSync);
        auto* label = labelWithText (core, VisionCore::bodyTypeName (type));
        ASSERT_NE (label, nullptr);
        const auto textColour = label->findColour (juce::Label::textColourId);
        const auto area = label->getBounds();
        writeScreenshotOnBackground (core, "vision-core-type-" + juce::String (type) + ".png");

        double weakest = 100.0;
        for (int frame = 0; frame < 6; ++frame)
        {
            const auto withName = core.createComponentSnapshot (area, true, 2.0f);
            label->setColour (juce::Label::textColourId, juce::Colours::transparentBlack);
            const auto behind = core.createComponentSnapshot (area, true, 2.0f);
            label->setColour (juce::Label::textColourId, textColour);

            // The letters: where the name changes the picture; the mean colour behind them.
            double red = 0, green = 0, blue = 0;
            int letters = 0;
            for (int y = 0; y < withName.getHeight(); ++y)
                for (int x = 0; x < withName.getWidth(); ++x)
                {
                    const auto front = pixel (withName, static_cast<float> (x), static_cast<float> (y));
                    const auto back = pixel (behind, static_cast<float> (x), static_cast<float> (y));
                    if (std::abs (front.getRed() - back.getRed()) + std::abs (front.getGreen() - back.getGreen())
                            + std::abs (front.getBlue() - back.getBlue()) < 60)
                        continue;
                    red += back.getRed();
                    green += back.getGreen();
                    blue += back.getBlue();
                    ++letters;
                }

            ASSERT_GT (letters, 40) << "frame " << frame;
            const auto meanBehind = juce::Colour::fromRGB (static_cast<juce::uint8> (red / letters), static_cast<juce::uint8> (green / letters),
                                                           static_cast<juce::uint8> (blue / letters));
            weakest = juce::jmin (weakest, contrastRatio (textColour.withAlpha (1.0f), meanBehind));

            for (int tick = 0; tick < 90; ++tick)
                core.advanceAnimation();
        }

        // Almost what the colour would show on black: even "Dark Body" (2.9 : 1 at best) stays legible.
        EXPECT_GE (weakest, 0.85 * contrastRatio (textColour.withAlpha (1.0f), juce::Colours::black)) << weakest;
    }
}

TEST_F (VisionCoreFixture, PictureMovesWithThePhase)
{
    const auto still = core.createComponentSnapshot (core.getLocalBounds(), true, 1.0f);

    if (! editortest::showOnDesktop (core))
        GTEST_SKIP() << "no display";

    for (int tick = 0; tick < 400; ++tick)
        core.advanceAnimation();
    ASSERT_NEAR (core.getPhase(), 18.0f, 0.001f);

    const auto moved = core.createComponentSnapshot (core.getLocalBounds(), true, 1.0f);
    writeScreenshotOnBackground (core, "vision-core-phase18.png");

    int changed = 0;
    for (int y = 0; y < still.getHeight(); y += 2)
        for (int x = 0; x < still.getWidth(); x += 2)
            changed += still.getPixelAt (x, y) != moved.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, 2000);
}

TEST (VisionCorePalette, ReadsEachValueFromItsOwnParameterAndFallsBackToItsDefault)
{
    using visioncore::SoundValues;

    struct Row
    {
        const char* parameterId;
        float SoundValues::*field;
    };

    const Row rows[] = {
        { "aether", &SoundValues::aether }, { "drift", &SoundValues::drift }, { "tone", &SoundValues::tone },
        { "motion", &SoundValues::motion }, { "depth", &SoundValues::depth }, { "width", &SoundValues::width },
        { "space", &SoundValues::space }, { "air", &SoundValues::air }, { "warmth", &SoundValues::warmth },
        { "glowAmount", &SoundValues::glow }, { "sparkleAmount", &SoundValues::sparkle },
        { "chorus", &SoundValues::chorusOn }, { "chorusAmount", &SoundValues::chorusAmount },
        { "ensemble", &SoundValues::ensembleOn }, { "ensembleAmount", &SoundValues::ensembleAmount },
        { "dimension", &SoundValues::dimensionOn }, { "dimensionAmount", &SoundValues::dimensionAmount },
        { "reverb", &SoundValues::reverbOn }, { "reverbAmount", &SoundValues::reverbAmount },
    };

    const SoundValues fallbacks;
    // Parameters keep their defaults snapped to their 0.001 grid: equal within float rounding.
    const auto sameAs = [&rows] (const SoundValues& a, const SoundValues& b, const Row* except)
    {
        for (const auto& row : rows)
            if (&row != except)
                EXPECT_FLOAT_EQ (a.*(row.field), b.*(row.field)) << row.parameterId;
    };

    // A tree without these parameters gives the fallbacks, which are the parameters' defaults.
    editortest::TreeHolder empty ({});
    sameAs (visioncore::readSoundValues (empty.tree), fallbacks, nullptr);

    QuoraneHalmoAudioProcessor processor;
    editortest::setParametersToDefaults (processor);
    auto& tree = processor.parameters;
    sameAs (visioncore::readSoundValues (tree), fallbacks, nullptr);

    // Each parameter moved to the far end of its 0..1 range shows in its own field and no other.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.parameterId);
        auto* parameter = tree.getParameter (row.parameterId);
        ASSERT_NE (parameter, nullptr);
        const auto farEnd = parameter->getDefaultValue() < 0.5f ? 1.0f : 0.0f;

        parameter->setValueNotifyingHost (farEnd);
        const auto values = visioncore::readSoundValues (tree);
        EXPECT_EQ (values.*(row.field), farEnd);
        sameAs (values, fallbacks, &row);
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
    }

    // A switch reads on from 0.5 of its raw value.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "reverb", 1 }, "Reverb", 0.0f, 1.0f, 0.5f),
                std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "chorus", 1 }, "Chorus", 0.0f, 1.0f, 0.49f));
    editortest::TreeHolder halfway (std::move (layout));
    const auto values = visioncore::readSoundValues (halfway.tree);
    EXPECT_EQ (values.reverbOn, 1.0f);
    EXPECT_EQ (values.chorusOn, 0.0f);
}

TEST (VisionCorePalette, BlendIsTheWeightedMeanOfNonNegativeWeights)
{
    using juce::Colour;
    const auto mean = visioncore::blend ({ { juce::Colours::black, 1.0f }, { juce::Colours::white, 3.0f }, { juce::Colours::red, -2.0f },
                                           { juce::Colours::blue, std::nanf ("") } });
    EXPECT_EQ (mean, Colour (0xFFBFBFBFu));

    const auto translucent = visioncore::blend ({ { Colour (0x10204080u), 1.0f } });
    EXPECT_EQ (translucent, Colour (0xFF204080u));

    // Weights adding up to 1e-4 or less give the accent orange.
    for (const auto weight : { 0.0f, 0.0001f, -1.0f })
        EXPECT_EQ (visioncore::blend ({ { juce::Colours::white, weight } }), Colour (0xFFDA944Fu)) << weight;
    EXPECT_EQ (visioncore::blend ({ { juce::Colours::white, 0.00011f } }), juce::Colours::white);
}

TEST (VisionCorePalette, AnEffectSwitchedOffAddsOnlyItsBaseWeight)
{
    using visioncore::Palette;
    using visioncore::SoundValues;

    // A quiet sound, so the effect's share of its palette colour is large enough to show.
    SoundValues quiet;
    for (auto* v : { &quiet.aether, &quiet.drift, &quiet.tone, &quiet.motion, &quiet.depth, &quiet.width, &quiet.space,
                     &quiet.air, &quiet.warmth, &quiet.glow, &quiet.sparkle })
        *v = 0.0f;

    struct Case
    {
        const char* name;
        float SoundValues::*on;
        float SoundValues::*amount;
        juce::Colour Palette::*colour;
    };

    const Case cases[] = { { "reverb", &SoundValues::reverbOn, &SoundValues::reverbAmount, &Palette::p1 },
                           { "dimension", &SoundValues::dimensionOn, &SoundValues::dimensionAmount, &Palette::p2 },
                           { "chorus", &SoundValues::chorusOn, &SoundValues::chorusAmount, &Palette::p3 },
                           { "ensemble", &SoundValues::ensembleOn, &SoundValues::ensembleAmount, &Palette::p3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto paletteWith = [&] (float on, float amount)
        {
            auto v = quiet;
            v.*(c.on) = on;
            v.*(c.amount) = amount;
            return visioncore::makePalette (v).*(c.colour);
        };

        EXPECT_NE (paletteWith (1.0f, 1.0f), paletteWith (1.0f, 0.0f));
        EXPECT_EQ (paletteWith (0.0f, 1.0f), paletteWith (1.0f, 0.0f));
    }
}

TEST (VisionCorePalette, ShiftingColourMovesFromP1TowardsP2AndP3WithinBounds)
{
    const visioncore::Palette palette { juce::Colour (0xFF102030u), juce::Colour (0xFF805040u), juce::Colour (0xFFF0E0D0u) };
    const auto quarter = juce::MathConstants<float>::halfPi;

    struct Case
    {
        float a, b, base;
        juce::Colour expected;
    };

    const Case cases[] = { { -quarter, -quarter, 0.25f, palette.p1 },    // sin a = -1: P1; 0.25 - 0.25 = 0: no P3
                           { quarter, -quarter, 0.1f, palette.p2 },      // P2; below 0 held at 0
                           { 0.0f, quarter, 0.75f, palette.p3 },         // 0.75 + 0.25: all P3
                           { -quarter, quarter, 0.9f, palette.p3 } };    // above 1 held at 1

    for (const auto& c : cases)
        EXPECT_EQ (visioncore::shiftingColour (palette, c.a, c.b, c.base), c.expected) << c.a << ", " << c.b << ", " << c.base;
}
} // namespace visioncoretests
} // namespace
