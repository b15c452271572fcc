#pragma once

#include "editor/PageKnob.h"
#include "editor/PluginEditor.h"

#include <array>
#include <memory>
#include <vector>

// The body page (tab "Body"): the modal body controls in four framed sections, BODY MODEL,
// RESONANCE CORE, MATERIAL BLEND and SURFACE / CHARACTER, each over an animated picture of its
// parameters. The editor builds it hidden over the whole 1180 x 720 design area; it binds its own
// controls and keeps them bound whether or not they show.
//
// The class is spread over files by topic:
//   MorphPage.cpp           construction, bindings, layout, the timer and the texts, destruction
//   MorphPagePaint.cpp      paint: the section cards, the picture boxes and the four pictures
//   MorphPagePictures.*     the pictures' geometry and the readings they share, as pure functions
//                           (namespace bodypictures)
class QuoraneHalmoAudioProcessorEditor::MorphPage : public juce::Component,
                                                    private juce::Timer
{
public:
    static constexpr int timerIntervalMs = 33;
    static constexpr int numKnobs = 31;
    static constexpr int numHiddenKnobs = 11;   // the first eleven of the knob order: bound, never shown
    static constexpr int numBodyTypes = 7;

    // The animation phase restarts at 0 once a tick takes it past 64 pi.
    static constexpr float phaseLimit = 201.06194f;

    // The knobs in construction order: eleven bound but hidden, then the twenty the rows show.
    enum Knob
    {
        bodyBloomKnob, bodyShapeKnob, bloomRateKnob, modalRingKnob, ringTiltKnob, surfaceAirKnob,
        glassColorKnob, coreMotionKnob, materialMotionKnob, bodyWidthKnob, slowDriftKnob,
        modalQKnob, bloomKnob, cavityKnob, shimmerKnob, woodKnob, glassKnob, metalKnob, darkKnob,
        variantKnob, sizeKnob, thickKnob, densityKnob, resonanceKnob, decayKnob, spreadKnob,
        dampKnob, knockKnob, airKnob, warpKnob, driveKnob
    };

    // The description of each body type, by "morphMode" choice 0..6.
    static const std::array<const char*, numBodyTypes> bodyDescriptions;

    explicit MorphPage (QuoraneHalmoAudioProcessor& processor);
    ~MorphPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Every 33 ms while the page shows: the phase steps on, the texts follow their parameters,
    // the modulation rings go back to rest and the page repaints. A hidden page changes nothing.
    void timerCallback() override;

    // The description follows the body type (set only when the rounded type changes); the HOLD
    // and SUSTAIN texts follow their toggles.
    void updateBodyTexts();

    // Places n components side by side, centred in the row, 10 px apart and each at most
    // maximumWidth wide and as high as the row.
    static void layoutKnobRow (const std::vector<juce::Component*>& components, juce::Rectangle<int> row, int maximumWidth);

    // One step of the animation from the raw "auraRate", "internalMotion2" and "slowDriftAmount".
    static float advancePhase (float phase, float rate, float materialMotion, float drift) noexcept;

    float getPhase() const noexcept { return phase; }

    enum Section { bodyModel, resonanceCore, materialBlend, surfaceCharacter };
    juce::Rectangle<int> getSectionBounds (Section section) const { return sections[static_cast<size_t> (section)]; }

private:
    // Drawing (MorphPagePaint.cpp).
    void drawSectionPanel (juce::Graphics&, juce::Rectangle<int> section, const juce::String& title, juce::Colour accent) const;
    juce::Rectangle<float> drawVisualBox (juce::Graphics&, juce::Rectangle<float> box, juce::Colour accent, float intensity) const;
    float readUnitParameter (const char* parameterId, float fallback) const;

    // What paint hands each picture: the animation phase, the voices' glow and tone, the body type
    // and the variant (index 0..6 and value 0..1).
    struct PictureFrame
    {
        float phase = 0.0f;
        float glow = 0.0f;
        float tone = 0.0f;
        int bodyType = 3;
        int variant = 2;
        float variantValue = 0.33f;
    };

    void drawBodyModel (juce::Graphics&, const PictureFrame&) const;
    void drawResonanceCore (juce::Graphics&, const PictureFrame&) const;
    void drawMaterialBlend (juce::Graphics&, const PictureFrame&) const;
    void drawSurface (juce::Graphics&, const PictureFrame&) const;

    float readRawParameter (const char* parameterId, float fallback) const;

    QuoraneHalmoAudioProcessor& processor;

    // Grows by about 0.032 a tick at the defaults, restarts at 0 past phaseLimit and stands still
    // while the page is hidden.
    float phase = 0.0f;
    int lastDescribedBodyType = -1;

public:
    // The controls, public so the editor's tests can reach them. Declared in the order they are
    // built; they die in reverse, after the bindings.
    std::array<std::unique_ptr<PageKnob>, numKnobs> knobs;

    juce::ComboBox bodyTypeBox;
    juce::ComboBox resonanceCharacterBox;
    juce::TextButton holdToggle;
    juce::TextButton sustainToggle;
    juce::Label descriptionLabel;

private:
    using SliderAttachment = GestureSafeSliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<ComboBoxAttachment>> comboAttachments;

    // BODY MODEL, RESONANCE CORE, MATERIAL BLEND, SURFACE / CHARACTER: set by resized, read by paint.
    std::array<juce::Rectangle<int>, 4> sections;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorphPage)
};
