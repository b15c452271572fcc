/*
 * Checks that the editor's controls stay bound to their parameters. Each slider must show its
 * parameter's value and range, and each effect toggle must follow its switch. An editor opened
 * later must start on the current values, and user drags and clicks must write back inside one
 * host gesture. The bindings are listed once in sliderBindings and toggleBindings and shared by
 * every test, while the fixture supplies the processor and editor. A last test checks the decibel
 * text of the output dial.
 */
#include "editor/EditorTestSupport.h"
#include "editor/MacroOrb.h"
#include "editor/SmallMacroKnob.h"
#include "editor/VisionCore.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace editorattachmenttests
{
namespace
{
using editortest::Editor;
using editortest::ParameterEvents;
using EditorAttachments = editortest::EditorFixture;

// Pairs a parameter id with a function that finds the matching slider in a given editor, so the
// table can exist before any editor does.
struct SliderBinding
{
    const char* parameterId;
    std::function<juce::Slider& (Editor&)> slider;
};

// Casts the knob enum to an index into the editor's macroKnobs and returns that knob's slider.
juce::Slider& knobSlider (Editor& e, Editor::MacroKnob k) { return e.macroKnobs[static_cast<size_t> (k)]->slider; }

// Every slider of the main view with the parameter it must follow. BODY drives "motion" and DAMP
// drives "depth"; GLASS drives "sparkleAmount".
const std::vector<SliderBinding>& sliderBindings()
{
    // Built once on first call and kept for the program's life, so every test and loop pass sees
    // the same bindings in the same order.
    static const std::vector<SliderBinding> bindings {
        { "aether", [] (Editor& e) -> juce::Slider& { return e.exciterOrb->slider; } },
        { "drift", [] (Editor& e) -> juce::Slider& { return e.stringOrb->slider; } },
        { "morphMode", [] (Editor& e) -> juce::Slider& { return e.visionCore->slider; } },
        { "output", [] (Editor& e) -> juce::Slider& { return e.outputSlider; } },
        { "tone", [] (Editor& e) -> juce::Slider& { return knobSlider (e, Editor::toneKnob); } },
        { "motion", [] (Editor& e) -> juce::Slider& { return knobSlider (e, Editor::bodyKnob); } },
        { "depth", [] (Editor& e) -> juce::Slider& { return knobSlider (e, Editor::dampKnob); } },
        { "width", [] (Editor& e) -> juce::Slider& { return knobSlider (e, Editor::widthKnob); } },
        { "space", [] (Editor& e) -> juce::Slider& { return knobSlider (e, Editor::spaceKnob); } },
        { "air", [] (Editor& e) -> juce::Slider& { return knobSlider (e, Editor::airKnob); } },
        { "warmth", [] (Editor& e) -> juce::Slider& { return knobSlider (e, Editor::warmthKnob); } },
        { "chorusAmount", [] (Editor& e) -> juce::Slider& { return knobSlider (e, Editor::chorusKnob); } },
        { "ensembleAmount", [] (Editor& e) -> juce::Slider& { return knobSlider (e, Editor::ensembleKnob); } },
        { "dimensionAmount", [] (Editor& e) -> juce::Slider& { return knobSlider (e, Editor::dimensionKnob); } },
        { "reverbAmount", [] (Editor& e) -> juce::Slider& { return knobSlider (e, Editor::reverbKnob); } },
        { "sparkleAmount", [] (Editor& e) -> juce::Slider& { return knobSlider (e, Editor::glassKnob); } },
        { "glowAmount", [] (Editor& e) -> juce::Slider& { return knobSlider (e, Editor::glowKnob); } },
    };
    return bindings;
}

// Each pair is a switch parameter id and the editor toggle that must show its state.
const std::pair<const char*, Editor::EffectToggle> toggleBindings[] = {
    { "infinite", Editor::holdToggle },   { "breathe", Editor::sustainToggle },
    { "chorus", Editor::chorusToggle },   { "ensemble", Editor::ensembleToggle },
    { "dimension", Editor::dimensionToggle }, { "reverb", Editor::reverbToggle },
};

void setNormalised (juce::AudioProcessorValueTreeState& tree, const char* id, float normalised)
{
    // Takes a normalised value, so callers never need the parameter's range.
    tree.getParameter (id)->setValueNotifyingHost (normalised);
}
} // namespace

TEST_F (EditorAttachments, EveryControlFollowsItsParameter)
{
    auto& tree = processor.parameters;

    // Each parameter gets a value of its own, so a control bound to the wrong one shows a wrong value.
    for (size_t i = 0; i < sliderBindings().size(); ++i)
        setNormalised (tree, sliderBindings()[i].parameterId, 0.04f + 0.05f * static_cast<float> (i));

    for (const auto& b : sliderBindings())
    {
        SCOPED_TRACE (b.parameterId);
        auto* parameter = tree.getParameter (b.parameterId);
        auto& slider = b.slider (*editor);

        // The slider shows the plain value, so the expectation converts the parameter's normalised
        // value through its own range. The slider's limits must also equal that range.
        EXPECT_FLOAT_EQ (static_cast<float> (slider.getValue()), parameter->convertFrom0to1 (parameter->getValue()));
        EXPECT_EQ (slider.getMinimum(), parameter->getNormalisableRange().start);
        EXPECT_EQ (slider.getMaximum(), parameter->getNormalisableRange().end);
    }

    // Every toggle is switched on and then off, so a toggle stuck in one state fails one of the
    // passes.
    for (const auto on : { true, false })
        for (const auto& [id, toggle] : toggleBindings)
        {
            SCOPED_TRACE (id);
            setNormalised (tree, id, on ? 1.0f : 0.0f);
            EXPECT_EQ (editor->effectToggles[static_cast<size_t> (toggle)].getToggleState(), on);
        }
}

TEST_F (EditorAttachments, OpensOnTheCurrentParameterValues)
{
    // The editor is destroyed before the parameters change, so the new editor can only learn these
    // values when it is created.
    editor.reset();
    setNormalised (processor.parameters, "tone", 0.8f);
    setNormalised (processor.parameters, "ensemble", 1.0f);

    editor.reset (dynamic_cast<Editor*> (processor.createEditorIfNeeded()));
    // The tone check compares with 0.8 directly, which relies on tone's plain value equalling its
    // normalised one.
    EXPECT_FLOAT_EQ (static_cast<float> (editor->macroKnobs[Editor::toneKnob]->slider.getValue()), 0.8f);
    EXPECT_TRUE (editor->effectToggles[Editor::ensembleToggle].getToggleState());
}

TEST_F (EditorAttachments, AUserEditWritesItsParameterInsideOneGesture)
{
    auto& tree = processor.parameters;

    // Knobs and the output dial are dragged upwards; the toggles are clicked.
    for (const auto* id : { "tone", "glowAmount", "output" })
    {
        SCOPED_TRACE (id);
        // Each id here must appear in sliderBindings; the entry found gives the slider to drag.
        const auto& binding = *std::find_if (sliderBindings().begin(), sliderBindings().end(),
                                             [id] (const SliderBinding& b) { return juce::String (b.parameterId) == id; });
        auto* parameter = tree.getParameter (id);
        const auto before = parameter->getValue();

        ParameterEvents events (parameter);
        editortest::userDrag (binding.slider (*editor), 0.0f, -40.0f);

        // One gesture around every value the drag writes.
        ASSERT_GE (events.events.size(), 3) << events.events.joinIntoString (", ");
        EXPECT_EQ (events.events[0], "gesture+");
        EXPECT_EQ (events.events[events.events.size() - 1], "gesture-");
        for (int i = 1; i < events.events.size() - 1; ++i)
            EXPECT_TRUE (events.events[i].startsWith ("value ")) << events.events.joinIntoString (", ");
        // A 40 px upward drag must leave the normalised value higher than before.
        EXPECT_GT (parameter->getValue(), before);
    }

    for (const auto& [id, toggle] : toggleBindings)
    {
        SCOPED_TRACE (id);
        auto* parameter = tree.getParameter (id);
        const auto wasOn = parameter->getValue() >= 0.5f;

        ParameterEvents events (parameter);
        editortest::userClick (editor->effectToggles[static_cast<size_t> (toggle)]);

        // A click writes exactly one value, the opposite state as 0 or 1, between one gesture
        // start and one gesture end.
        EXPECT_EQ (events.events, juce::StringArray ("gesture+", "value " + juce::String (wasOn ? 0.0f : 1.0f), "gesture-"));
        EXPECT_EQ (editor->effectToggles[static_cast<size_t> (toggle)].getToggleState(), ! wasOn);
    }
}

TEST (OutputLevelText, ShowsDecibelsToATenthWithoutANegativeZero)
{
    // The text is linear in the slider value, -24 + 33 v dB: 0.5 gives -7.5, 0.9 gives 5.7 and
    // 24/33 lands on 0 dB. Small negatives that round to zero print 0.0 without a minus sign.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "-24.0 dB" },
        { 1.0, "9.0 dB" },
        { 24.0 / 33.0, "0.0 dB" },
        { 0.727, "0.0 dB" },    // the default as the output slider's 0.001 steps hold it: -0.009 dB
        { 0.726, "0.0 dB" },    // -0.042 dB
        { 0.7256, "-0.1 dB" },  // -0.0552 dB
        { 0.7288, "0.1 dB" },   // +0.0504 dB
        { 0.5, "-7.5 dB" },
        { 0.9, "5.7 dB" },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (Editor::outputLevelText (value), text) << value;
}
} // namespace editorattachmenttests
} // namespace
