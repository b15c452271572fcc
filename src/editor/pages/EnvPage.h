#pragma once

#include "editor/PageKnob.h"
#include "editor/PluginEditor.h"
#include "editor/pages/EnvelopeGraph.h"

// The string page (tab "String"): the string model's core and resonance controls and the amplitude
// and filter envelopes, in four framed sections. The top two hold an animated string picture over a
// knob row; the bottom two an envelope graph over a knob row. A third envelope graph and the six
// knobs of the third envelope are built and bound but kept hidden, with zero bounds.
// The editor builds it hidden over the whole 1180 x 720 design area; it binds its own controls.
//
// Construction, layout and the timer live in EnvPage.cpp; the drawing in EnvPagePaint.cpp.
class QuoraneHalmoAudioProcessorEditor::EnvPage : public juce::Component,
                                                 private juce::Timer
{
public:
    static constexpr int numKnobs = 28;
    static constexpr int refreshIntervalMs = 50;

    explicit EnvPage (QuoraneHalmoAudioProcessor& processor);
    ~EnvPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // While the page shows: clears the knobs' modulation rings and repaints the graphs and the page,
    // which is what moves the voice markers and the string pictures. Hidden, it does nothing.
    void timerCallback() override;

    // Knob 1 (Mode, on "drift") to 28, in the order of the page's knob table.
    PageKnob& knob (int number);

    // Lays components out side by side, centred in the row, each at most maximumWidth wide with
    // 10 px between them.
    static void layoutKnobRow (const std::vector<juce::Component*>& components, juce::Rectangle<int> row, int maximumWidth);

    //==========================================================================================
    // Drawing (EnvPagePaint.cpp)

    // A parameter's raw value held within 0..1, or the fallback when the ID is unknown.
    float readUnitParameter (const char* parameterId, float fallback) const;

    void drawSectionPanel (juce::Graphics&, juce::Rectangle<int> section, const juce::String& title,
                           const juce::String& subtitle, juce::Colour accent) const;

    // Draws the framed box of a picture and returns the area inside it to draw in.
    juce::Rectangle<float> drawVisualBox (juce::Graphics&, juce::Rectangle<float> area, juce::Colour accent, float energy) const;

    // The two pictures at a moment, in seconds of the system's high-resolution clock.
    void drawStringMode (juce::Graphics&, juce::Rectangle<int> section, juce::Colour accent, double seconds) const;
    void drawResonance (juce::Graphics&, juce::Rectangle<int> section, juce::Colour accent, double seconds) const;

    // The phase of a motion at a steady rate after a time, wrapped into 0..2 pi while still in
    // double precision, so the pictures move as smoothly after weeks of uptime as after a second.
    static float animationPhase (double seconds, double radiansPerSecond) noexcept;

    // The box of a top section's picture.
    static juce::Rectangle<float> pictureBoxFor (juce::Rectangle<int> section);

    //==========================================================================================
    // Children, in construction order (destruction runs in reverse).
    QuoraneHalmoAudioProcessor& processor;

    PageKnob modeKnob;
    EnvelopeGraph ampGraph;
    EnvelopeGraph filterGraph;
    EnvelopeGraph thirdGraph;

private:
    std::array<std::unique_ptr<PageKnob>, numKnobs - 1> otherKnobs;   // knobs 2 to 28

    using SliderAttachment = GestureSafeSliderAttachment;
    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;

public:
    // Set by resized, read by paint.
    juce::Rectangle<int> stringCoreSection, stringResonanceSection, ampSection, filterSection;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvPage)
};
