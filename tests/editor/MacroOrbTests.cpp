#include "editor/EditorTestSupport.h"
#include "editor/MacroOrb.h"
#include "editor/RoundDrawing.h"
#include "editor/SmallMacroKnob.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
namespace macroorbtests
{
namespace
{
using editortest::brightestPixel;
using editortest::brightness;
using editortest::pixel;
using editortest::sameImage;
using editortest::snapshot;
using editortest::warmth;
using MacroOrb = QuoraneHalmoAudioProcessorEditor::MacroOrb;
using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

const juce::Colour exciterAccent (0xFFAF6529u);

// In the main view's 450 x 390 cell the slider is the 238 px square at (106, 76); less 8 px on
// every side it leaves 222 px around (225, 195): body radius 0.37 x 222, ticks from 36 to 48 px
// beyond it, and an active area reaching 56 px beyond it.
constexpr float side = 222.0f;
constexpr float bodyRadius = 0.37f * side;
constexpr float tickMiddle = bodyRadius + 42.0f;
const juce::Point<float> centre (225.0f, 195.0f);

juce::Point<float> at (float degrees, float radius) { return rounddrawing::pointOnCircle (centre, radius, degrees); }

float tickDegrees (int i) { return 124.0f + 292.0f * static_cast<float> (i) / 69.0f; }

// The brightest pixel within a pixel of a point: thin marks fall between pixel centres.
juce::Colour around (const juce::Image& image, juce::Point<float> p)
{
    return brightestPixel (image, juce::Rectangle<int> (juce::roundToInt (p.x) - 1, juce::roundToInt (p.y) - 1, 3, 3));
}

// Where a typed orb writes its type name, under the caption.
const juce::Rectangle<int> typeNameArea (185, 213, 80, 14);

using MainViewWidgets = editortest::EditorFixture;

struct Orb
{
    explicit Orb (const juce::String& name, double value = 0.0) : orb (name, exciterAccent)
    {
        orb.setSize (450, 390);
        orb.slider.setValue (value, juce::sendNotificationSync);
    }

    MacroOrb orb;
};
} // namespace

TEST (MacroOrb, MapsThePointersAngleToAValueTypedOrNotBoundOrNot)
{
    struct Case
    {
        float degrees;
        double continuous;   // an orb of another name, in steps of 0.001 bound or not
        int step;            // a typed orb's step 0..6
    };

    // The sweep starts at 124 degrees and runs 292 degrees over the top; the gap at the bottom
    // reads as the end. Typed steps lie 48.67 degrees apart, their boundaries half-way between.
    const Case cases[] = {
        { 90.0f, 1.0, 6 },    { 123.0f, 1.0, 6 },   { 56.0f, 1.0, 6 },    { 125.0f, 0.003, 0 }, { 148.0f, 0.082, 0 },
        { 149.0f, 0.086, 1 }, { 200.0f, 0.26, 2 },  { 270.0f, 0.5, 3 },   { 0.0f, 0.808, 5 },   { 50.0f, 0.979, 6 },
    };

    QuoraneHalmoAudioProcessor processor;
    auto& tree = processor.parameters;

    Orb unboundTyped ("EXCITER"), unboundPlain ("GLOW"), boundTyped ("STRING"), boundPlain ("GLOW");
    SliderAttachment typedBinding (tree, "drift", boundTyped.orb.slider);
    SliderAttachment plainBinding (tree, "tone", boundPlain.orb.slider);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.degrees);
        const auto p = at (c.degrees, 100.0f);

        for (auto* orb : { &unboundTyped.orb, &unboundPlain.orb, &boundTyped.orb, &boundPlain.orb })
            orb->setValueFromAngle (p);

        EXPECT_NEAR (unboundTyped.orb.slider.getValue(), c.step / 6.0, 1.0e-9);
        EXPECT_NEAR (unboundPlain.orb.slider.getValue(), c.continuous, 1.0e-9);
        EXPECT_NEAR (boundPlain.orb.slider.getValue(), c.continuous, 1.0e-6);
        EXPECT_NEAR (tree.getRawParameterValue ("tone")->load(), c.continuous, 1.0e-6);

        // Bound, the steps arrive at the parameter snapped to its 0.001 interval.
        const auto snappedStep = std::round (1000.0 * c.step / 6.0) / 1000.0;
        EXPECT_NEAR (tree.getRawParameterValue ("drift")->load(), snappedStep, 1.0e-6);
        EXPECT_NEAR (boundTyped.orb.slider.getValue(), snappedStep, 1.0e-6);
    }

    // A press within 12 px of the centre changes nothing.
    unboundPlain.orb.setValueFromAngle (at (270.0f, 100.0f));
    unboundPlain.orb.setValueFromAngle (at (0.0f, 11.9f));
    EXPECT_EQ (unboundPlain.orb.slider.getValue(), 0.5);
    EXPECT_FALSE (unboundPlain.orb.valueForPosition (at (200.0f, 11.9f)).has_value());
    unboundPlain.orb.setValueFromAngle (at (0.0f, 12.1f));
    EXPECT_NEAR (unboundPlain.orb.slider.getValue(), 0.808, 1.0e-9);
}

TEST (MacroOrb, TakesTheMouseOnlyInsideItsRoundActiveArea)
{
    Orb orb ("EXCITER");
    const auto reach = bodyRadius + 56.0f;

    for (const auto degrees : { 0.0f, 90.0f, 200.0f, 300.0f })
    {
        const auto inside = at (degrees, reach - 1.0f), outside = at (degrees, reach + 1.5f);
        EXPECT_TRUE (orb.orb.hitTest (juce::roundToInt (inside.x), juce::roundToInt (inside.y))) << degrees;
        EXPECT_FALSE (orb.orb.hitTest (juce::roundToInt (outside.x), juce::roundToInt (outside.y))) << degrees;
    }

    EXPECT_TRUE (orb.orb.hitTest (225, 195));
    EXPECT_FALSE (orb.orb.hitTest (5, 5));

    // In the editor the EXCITER orb's corners let clicks through to what lies behind.
    QuoraneHalmoAudioProcessor processor;
    std::unique_ptr<editortest::Editor> editor (dynamic_cast<editortest::Editor*> (processor.createEditorIfNeeded()));
    editor->setVisible (true);
    const juce::Point<int> orbCentre (18 + 225, 55 + 195);
    EXPECT_EQ (editor->getComponentAt (orbCentre.translated (-137, 0)), editor->exciterOrb.get());
    EXPECT_NE (editor->getComponentAt (orbCentre.translated (-140, 0)), editor->exciterOrb.get());
    EXPECT_NE (editor->getComponentAt (juce::Point<int> (20, 57)), editor->exciterOrb.get());
}

TEST (MacroOrb, APressAndItsDragsWriteTheParameterInsideOneGesture)
{
    QuoraneHalmoAudioProcessor processor;
    std::unique_ptr<editortest::Editor> editor (dynamic_cast<editortest::Editor*> (processor.createEditorIfNeeded()));
    auto& orb = *editor->exciterOrb;
    const juce::ModifierKeys pressed (juce::ModifierKeys::leftButtonModifier);
    const auto start = at (200.0f, 100.0f);

    editortest::ParameterEvents events (processor.parameters.getParameter ("aether"));
    orb.mouseDown (editortest::mouseEvent (orb, start, start, pressed, false));
    orb.mouseDrag (editortest::mouseEvent (orb, at (0.0f, 100.0f), start, pressed, true));
    orb.mouseDrag (editortest::mouseEvent (orb, at (0.0f, 5.0f), start, pressed, true));   // near the centre: nothing
    orb.mouseDrag (editortest::mouseEvent (orb, at (90.0f, 150.0f), start, pressed, true));
    orb.mouseUp (editortest::mouseEvent (orb, at (90.0f, 150.0f), start, juce::ModifierKeys(), true));

    EXPECT_EQ (events.events, juce::StringArray ({ "gesture+", "value 0.333", "value 0.833", "value 1", "gesture-" }));
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("aether")->load(), 1.0f);

    // A press at the centre changes nothing and tells the host nothing.
    events.events.clear();
    const auto middle = at (0.0f, 4.0f);
    orb.mouseDown (editortest::mouseEvent (orb, middle, middle, pressed, false));
    orb.mouseUp (editortest::mouseEvent (orb, middle, middle, juce::ModifierKeys(), false));
    EXPECT_TRUE (events.events.isEmpty()) << events.events.joinIntoString (", ");
}

TEST (MacroOrb, NamesAndColoursTheSelectedType)
{
    const char* exciterNames[] = { "Finger", "Pick", "Felt", "Wood", "Metal", "Bow", "Hammer" };
    const char* stringNames[] = { "Pure", "Dual", "Harmonic", "Bowed", "Damped", "Bass", "Overtone" };
    const juce::uint32 exciterColours[] = { 0xFFE2B884, 0xFFECA056, 0xFFDAB080, 0xFFB47440, 0xFFD6C6A8, 0xFFCD914E, 0xFFF2BC64 };
    const juce::uint32 stringColours[] = { 0xFFDCB268, 0xFFCE9A58, 0xFFEBCC88, 0xFFBC7E4C, 0xFF8E603E, 0xFF704834, 0xFFDAE8D2 };

    Orb exciter ("EXCITER"), string ("STRING"), plain ("EXCITE");
    EXPECT_TRUE (exciter.orb.isTyped());
    EXPECT_FALSE (plain.orb.isTyped());

    for (int k = 0; k < 7; ++k)
    {
        SCOPED_TRACE (k);
        for (auto* orb : { &exciter.orb, &string.orb, &plain.orb })
            orb->slider.setValue (k / 6.0, juce::sendNotificationSync);

        EXPECT_EQ (exciter.orb.typeName(), exciterNames[k]);
        EXPECT_EQ (exciter.orb.typeColour(), juce::Colour (exciterColours[k]));
        EXPECT_EQ (string.orb.typeName(), stringNames[k]);
        EXPECT_EQ (string.orb.typeColour(), juce::Colour (stringColours[k]));
        EXPECT_EQ (plain.orb.typeName(), juce::String());
        EXPECT_EQ (plain.orb.typeColour(), exciterAccent);
    }

    // Bound, the value is any thousandth: it shows the nearest seventh.
    QuoraneHalmoAudioProcessor processor;
    Orb bound ("EXCITER");
    SliderAttachment binding (processor.parameters, "aether", bound.orb.slider);
    for (const auto& [value, name] : { std::pair { 0.167f, "Pick" }, std::pair { 0.083f, "Finger" }, std::pair { 0.084f, "Pick" } })
    {
        processor.parameters.getParameter ("aether")->setValueNotifyingHost (value);
        EXPECT_EQ (bound.orb.typeName(), name) << value;
    }
}

TEST (MacroOrbPaint, LightsTicksUpToTheValue)
{
    struct Case
    {
        double value;
        int tick;
        bool lit;
    };

    // round (70 v) ticks are lit: 35 at a half, all 70 at 1, none at 0.007 (70 v = 0.49).
    const Case cases[] = { { 0.5, 34, true }, { 0.5, 35, false }, { 1.0, 69, true }, { 0.007, 0, false }, { 0.008, 0, true }, { 0.008, 1, false } };

    for (const auto& c : cases)
    {
        Orb orb ("GLOW", c.value);
        const auto colour = around (snapshot (orb.orb), at (tickDegrees (c.tick), tickMiddle));
        EXPECT_EQ (brightness (colour) > 400, c.lit) << c.value << ", tick " << c.tick << ": " << colour.toDisplayString (false);
    }
}

TEST (MacroOrbPaint, TypedOrbsShowDetentsAndTheTypeName)
{
    const auto detentRadius = bodyRadius + 48.0f + 8.0f;   // beyond the ticks, on the marks' outer ends

    for (const auto& [name, typed] : { std::pair { "EXCITER", true }, std::pair { "STRING", true }, std::pair { "EXCITE", false } })
    {
        SCOPED_TRACE (name);
        Orb orb (name, 0.5);
        const auto image = snapshot (orb.orb);

        // The selected detent (Wood, Bowed) in its type's warm colour; the others dim.
        const auto selected = around (image, at (270.0f, detentRadius));
        const auto other = around (image, at (124.0f, detentRadius));
        EXPECT_EQ (warmth (selected) > 80 && brightness (selected) > 300, typed) << selected.toDisplayString (false);
        EXPECT_EQ (brightness (other) > 60, typed) << other.toDisplayString (false);
        EXPECT_LT (brightness (other), 200);

        const auto nameText = brightestPixel (image, typeNameArea);
        EXPECT_EQ (brightness (nameText) > 250, typed) << nameText.toDisplayString (false);

        // The caption stands 12 px higher on a typed orb, to make room for the type name.
        const auto upperBand = brightestPixel (image, { 160, 174, 130, 8 }), lowerBand = brightestPixel (image, { 160, 198, 130, 8 });
        EXPECT_EQ (brightness (upperBand) > 300, typed) << upperBand.toDisplayString (false);
        EXPECT_EQ (brightness (lowerBand) > 300, ! typed) << lowerBand.toDisplayString (false);
    }
}

TEST (MacroOrbPaint, ModulationRingRunsAlongTheTicksFromTheValue)
{
    const auto ringAt = [] (double value, float amount, int tick)
    {
        Orb orb ("GLOW", value);
        orb.orb.setModulationAmount (amount);
        const auto p = at (tickDegrees (tick), tickMiddle);
        return pixel (snapshot (orb.orb), p.x, p.y);
    };

    // Up from 0.2 in deep orange over unlit ticks; down from 0.8 in pale gold over lit ones.
    const auto up = ringAt (0.2, 0.3f, 24);
    EXPECT_GT (up.getRed(), up.getBlue() + 70) << up.toDisplayString (false);
    EXPECT_GT (up.getRed(), ringAt (0.2, 0.0f, 24).getRed() + 60);

    const auto down = ringAt (0.8, -0.3f, 45), litTick = ringAt (0.8, 0.0f, 45);
    EXPECT_GT (down.getGreen(), down.getRed() * 0.76f) << down.toDisplayString (false);
    EXPECT_LT (litTick.getGreen(), litTick.getRed() * 0.72f) << litTick.toDisplayString (false);

    for (const auto& [value, amount] : { std::pair { 0.5, 0.003f }, std::pair { 1.0, 0.3f } })
    {
        Orb without ("GLOW", value), with ("GLOW", value);
        with.orb.setModulationAmount (amount);
        EXPECT_TRUE (sameImage (snapshot (without.orb), snapshot (with.orb))) << value << ", " << amount;
    }
}

TEST (MacroOrbPaint, AnySizePaintsWithoutHarm)
{
    for (const auto size : { 0, 1, 10, 120 })
    {
        MacroOrb orb ("EXCITER", exciterAccent);
        orb.setSize (size, size);
        orb.setModulationAmount (0.4f);
        if (size > 0)
            EXPECT_EQ (orb.slider.getWidth(), 120);   // the slider's square never drops below 120 px

        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        orb.paint (g);
        EXPECT_FALSE (orb.hitTest (size + 200, size + 200));
    }
}

TEST (MacroOrbPaint, ScreenshotOfTypedAndPlainOrbs)
{
    struct Sample
    {
        const char* name;
        juce::uint32 accent;
        double value;
        float modulation;
    };

    // Both typed orbs at a few types, a plain orb with the exciter grading, and a long caption.
    const Sample samples[] = { { "EXCITER", 0xFFAF6529, 0.0, 0.0f },     { "EXCITER", 0xFFAF6529, 4.0 / 6.0, 0.0f },
                               { "STRING", 0xFF135656, 1.0, 0.0f },       { "STRING", 0xFF135656, 2.0 / 6.0, -0.25f },
                               { "EXCITE", 0xFFAF6529, 0.42, 0.3f },      { "RESONANCES", 0xFF135656, 0.7, 0.0f } };

    juce::Component sheet;
    sheet.setSize (3 * 330, 2 * 330);
    std::vector<std::unique_ptr<MacroOrb>> orbs;

    for (const auto& sample : samples)
    {
        auto& orb = *orbs.emplace_back (std::make_unique<MacroOrb> (sample.name, juce::Colour (sample.accent)));
        sheet.addAndMakeVisible (orb);
        const auto index = static_cast<int> (orbs.size() - 1);
        orb.setBounds ((index % 3) * 330, (index / 3) * 330, 330, 330);
        orb.slider.setValue (sample.value, juce::sendNotificationSync);
        orb.setModulationAmount (sample.modulation);
    }

    const auto image = editortest::paintOnBackground (sheet, 1.0f);
    editortest::writeScreenshot (image, "macro-orbs.png");

    // Every orb drew its body at its centre.
    for (const auto& orb : orbs)
        EXPECT_GT (brightness (pixel (image, orb->getBounds().getCentreX(), orb->getBounds().getCentreY() + 40.0f)), 20);
}

TEST_F (MainViewWidgets, ShowTheRealOrbsAndKnobs)
{
    const auto image = snapshot (*editor);

    // Each orb's cell; its ticks are lit from the start up to the default value and dark at the
    // end, and its type name (FELT, HARMONIC) shows under the caption.
    for (const auto& cell : { juce::Point<float> (18.0f, 55.0f), juce::Point<float> (712.0f, 55.0f) })
    {
        SCOPED_TRACE (cell.toString());
        const auto firstTick = around (image, cell + at (tickDegrees (0), tickMiddle));
        EXPECT_GT (brightness (firstTick), 400);
        EXPECT_GT (warmth (firstTick), 80);
        EXPECT_LT (brightness (around (image, cell + at (tickDegrees (69), tickMiddle))), 300);
        EXPECT_GT (brightness (brightestPixel (image, typeNameArea + cell.toInt())), 250);
    }

    // The TONE knob at its default, a half turn: its ring runs from the bottom up the left side.
    const auto& tone = *editor->macroKnobs[editortest::Editor::toneKnob];
    const auto toneCentre = (tone.getPosition() + tone.slider.getBounds().getCentre()).toFloat();
    const auto ringRadius = 0.45f * static_cast<float> (tone.slider.getWidth() - 8);
    const auto left = rounddrawing::pointOnCircle (toneCentre, ringRadius, 200.0f);
    const auto right = rounddrawing::pointOnCircle (toneCentre, ringRadius, 330.0f);
    EXPECT_GT (warmth (pixel (image, left.x, left.y)), 80);
    EXPECT_LT (warmth (pixel (image, right.x, right.y)), 40);
}
} // namespace macroorbtests
} // namespace
