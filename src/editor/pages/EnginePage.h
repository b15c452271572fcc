#pragma once

#include "editor/PluginEditor.h"

#include <array>
#include <memory>
#include <vector>

// The exciter page (tab "Exciter"): the controls of the exciter that sets the string in motion, in
// four framed sections (exciter type, contact, friction, tone), each with an animated picture of
// what its knobs do. It also keeps further voice controls (pitches, wave shapes, noise, unison,
// glide, engine layers, filters), a performance-mode button, three switches and a status label
// bound to their parameters but hidden. The editor builds the page hidden over the whole
// 1180 x 720 design area; its timer acts only while the page shows.
//
//   EnginePage.cpp       controls, bindings, layout, the timer and the performance button
//   EnginePagePaint.cpp  the cards, the pictures and what they read
class QuoraneHalmoAudioProcessorEditor::EnginePage : public juce::Component,
                                                     public juce::Timer
{
public:
    static constexpr int numKnobs = 44;
    static constexpr int numCombos = 11;
    static constexpr int numSections = 4;
    static constexpr int timerIntervalMs = 66;

    // Knobs by their place in `knobs` (the shown rows and the few the page treats apart).
    enum Knob
    {
        typeKnob = 0, variantKnob = 1, energyKnob = 2, velocityKnob = 3, humanKnob = 4,
        firstHiddenKnob = 5, contactMixKnob = 20, frictionMixKnob = 21, bodySendMixKnob = 22, lastHiddenKnob = 27,
        contactKnob = 28, hardKnob = 29, clickKnob = 30, frictionKnob = 31, massKnob = 32, knockKnob = 33,
        toneKnob = 34, blurKnob = 35, thumpKnob = 36, sendKnob = 37, scrapeKnob = 38, bowKnob = 39,
        pressKnob = 40, grainKnob = 41, bridgeKnob = 42, dampKnob = 43
    };

    // Combo boxes by their place in `combos`.
    enum Combo
    {
        waveCombo, wave2Combo, engine1Combo, engine2Combo, engine3Combo,
        filter1Combo, filter2Combo, filter3Combo, filterModelCombo, filterModeCombo, filterSlopeCombo
    };

    // The four cards, in `sections` order.
    enum Section { exciterTypeSection, contactSection, frictionSection, toneSection };

    explicit EnginePage (QuoraneHalmoAudioProcessor& processor);
    ~EnginePage() override;

    void resized() override;
    void paint (juce::Graphics&) override;

    // While the page shows: the performance state refreshed, the knobs' modulation rings cleared
    // (all but Type and Variant) and the page repainted. A hidden page does nothing.
    void timerCallback() override;

    // The status text, the performance button's text and toggle state (on from CPU SAVER), and the
    // engine-mode and filter-mode combos and engine-mix knobs enabled at full alpha in every mode.
    void refreshPerformanceState();

    // Lays components side by side, centred in the row, 10 px apart, each at most maxWidth wide
    // and as high as the row.
    static void layoutKnobRow (const std::vector<juce::Component*>& components, juce::Rectangle<int> row, int maxWidth);

    //==========================================================================================
    // What the drawing reads (EnginePagePaint.cpp).

    // The names of an exciter type and its material variant, each read from 0..1 in seven steps.
    struct ExciterNames
    {
        juce::String type;
        juce::String variant;
    };
    static ExciterNames exciterNames (float typeValue, float variantValue);

    // The loudest sounding or releasing voice, as the pictures show it: its glow (its level, fading
    // towards 0.55 of it as the note or its release ages) and its tone, both 0..1; 0 with no voice.
    struct VoiceSummary
    {
        float glow = 0.0f;
        float tone = 0.0f;
    };
    static VoiceSummary summariseVoices (const std::array<VoiceDisplayRecord, Engine::numVoices>& voices);

    // The pictures' clock: 1.2 units a second from the high-resolution millisecond counter,
    // wrapped into 0..animationPeriod in double precision first, so the float that the pictures
    // use keeps its fine steps however long the machine has been up.
    static constexpr double animationPeriod = 3600.0;
    static float animationTime (double milliseconds);

    // A parameter's current value held within 0..1 (NaN as 0); the fallback for an unknown ID.
    float readUnitParameter (const juce::String& parameterId, float fallback) const;

    // The page as paint draws it, at a given animation time (a still picture at a known moment).
    void paintAt (juce::Graphics&, float animationTime);

    //==========================================================================================
    // Controls and bindings, in construction order (destruction runs in reverse).
    QuoraneHalmoAudioProcessor& processor;

    std::array<std::unique_ptr<PageKnob>, numKnobs> knobs;
    std::array<juce::ComboBox, numCombos> combos;

    juce::TextButton performanceButton;
    juce::TextButton pwmToggle;
    juce::TextButton randomPhaseToggle;
    juce::TextButton bypassToggle;
    juce::Label statusLabel;

    using SliderAttachment = GestureSafeSliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<ComboBoxAttachment>> comboAttachments;

    // EXCITER TYPE / PERFORMANCE, CONTACT / IMPACT, FRICTION / BOW, TONE / BODY SEND.
    std::array<juce::Rectangle<int>, numSections> sections;

private:
    // The values a paint shares between its pictures.
    struct Frame
    {
        float glow;
        float tone;
        float time;
    };

    void performanceButtonClicked();

    void drawSectionPanel (juce::Graphics&, juce::Rectangle<int> section, const juce::String& title, juce::Colour accent, float emphasis);
    juce::Rectangle<float> drawVisualBox (juce::Graphics&, juce::Rectangle<float> box, juce::Colour accent, float intensity);
    void drawExciterTypeSection (juce::Graphics&, juce::Rectangle<float> box, juce::Colour accent, const Frame&);
    void drawContactSection (juce::Graphics&, juce::Rectangle<float> box, juce::Colour accent, const Frame&);
    void drawFrictionSection (juce::Graphics&, juce::Rectangle<float> box, juce::Colour accent, const Frame&);
    void drawToneSection (juce::Graphics&, juce::Rectangle<float> box, juce::Colour accent, const Frame&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnginePage)
};
