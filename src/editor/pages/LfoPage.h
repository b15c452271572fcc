#pragma once

#include "editor/PluginEditor.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

// The motion page (tab "Motion"): the three LFOs and the three random generators in four titled
// cards. Each LFO card has a shape combo, its knobs and an animated preview of the wave; the random
// generators stand in three columns of four knobs. The editor builds it hidden over the whole
// 1180 x 720 design area; it binds its own controls and writes parameters only through them.
//
// The class is spread over files by topic:
//   LfoPage.cpp        construction, bindings, destruction, the timer and the layout
//   LfoPagePaint.cpp   the cards, captions and separators
//   LfoPreview.cpp     the waveform previews: shape evaluation, marker clock, curve and caption
class QuoraneHalmoAudioProcessorEditor::LfoPage : public juce::Component,
                                                  public juce::Timer
{
public:
    static constexpr int numLfos = 3;
    static constexpr int numRandomGenerators = 3;
    static constexpr int knobsPerLfo = 6;
    static constexpr int knobsPerRandomGenerator = 4;
    static constexpr int numKnobs = numLfos * knobsPerLfo + numRandomGenerators * knobsPerRandomGenerator;
    static constexpr int frameIntervalMs = 33;

    // The knobs of one LFO and of one random generator, in the order they stand in `knobs`.
    enum LfoKnob { lfoRate, lfoDepth, lfoPhase, lfoSmooth, lfoBend, lfoBias };
    enum RandomKnob { randomRate, randomDepth, randomSmooth, randomBias };

    // Index into `knobs`: LFO 1..3 (given as 0..2) first, six knobs each, then the random
    // generators, four knobs each.
    static constexpr int lfoKnobIndex (int lfo, LfoKnob knob) { return lfo * knobsPerLfo + knob; }
    static constexpr int randomKnobIndex (int generator, RandomKnob knob)
    {
        return numLfos * knobsPerLfo + generator * knobsPerRandomGenerator + knob;
    }

    explicit LfoPage (QuoraneHalmoAudioProcessor& processor);
    ~LfoPage() override;

    // Paints the page with the preview markers where the high-resolution clock puts them now.
    void paint (juce::Graphics&) override;
    void resized() override;

    // The page as paint draws it, with the markers where the clock puts them at `seconds`: a still
    // picture of a known moment.
    void paintAt (juce::Graphics&, double seconds);

    // The timer runs from construction to destruction. Every 33 ms while the page shows, the
    // modulation rings go back to rest and the page repaints, so the preview markers move and the
    // curves follow the knobs; while hidden it does nothing.
    void timerCallback() override;

    //==========================================================================================
    // Waveform preview (LfoPreview.cpp). Pure functions of the values handed in: they read neither
    // the processor nor the engine's own LFOs.

    // Shape indices, the choice order of "lfo1Shape".."lfo3Shape" and of the shape combos.
    enum Shape { sine, triangle, saw, stepped };
    static constexpr int numShapes = 4;

    // One LFO as the preview draws it: the shape index and the knob values in parameter units (0..1).
    struct WaveformSettings
    {
        int shape = sine;
        float phase = 0.0f, smooth = 0.0f, bend = 0.5f, bias = 0.5f, depth = 0.0f;
    };

    // The shaped wave at phase x (any real number; one cycle per unit) in -1..1. Bend above 0.5
    // pulls the wave down, below 0.5 pushes it up; bias shifts it by up to 0.6 either way before
    // the final clamp. An unknown shape index is a sine.
    static float evaluateShape (int shape, float bend, float bias, float x);

    // Where a marker moving at `rate` Hz (held within 0.001..20) stands, in [0, 1), at `seconds` of
    // a steady clock; without a time, at the system's high-resolution clock now.
    static float markerPhase (float rate, double seconds);
    static float markerPhase (float rate);

    // The caption "LFO 1 / TRIANGLE / AMP 10%": the title, the shape's name and the depth as a
    // whole percentage. The shape index and depth are held within range as the drawing holds them.
    static juce::String previewCaption (const juce::String& title, int shape, float depth);

    // Where a preview of the given rectangle draws: the plot of the curve, its middle line (the
    // curve's zero) and the caption band beneath it. Sizes too small for the margins give 0.
    struct PreviewGeometry
    {
        juce::Rectangle<int> plot;
        float middle = 0.0f;
        juce::Rectangle<int> captionBand;
    };
    static PreviewGeometry previewGeometry (juce::Rectangle<int> area);

    // The curve over one cycle from the phase offset, smoothed across its 160 points and scaled by
    // depth to at most 84 % of the plot's height; and the marker's centre on the unsmoothed wave.
    static juce::Path previewCurve (const PreviewGeometry&, const WaveformSettings&);
    static juce::Point<float> previewMarker (const PreviewGeometry&, const WaveformSettings&, float markerPhase);

    // The whole preview: panel, grid, curve, marker and caption. An empty rectangle draws nothing.
    static void drawWaveformPreview (juce::Graphics&, juce::Rectangle<int> area, const WaveformSettings&,
                                     float markerPhase, const juce::String& title, juce::Colour accent);

    //==========================================================================================
    // Children, bindings and laid-out areas, in construction order (destruction runs in reverse).
    // Public so the tests can reach the controls.
    QuoraneHalmoAudioProcessor& processor;

    std::array<std::unique_ptr<PageKnob>, numKnobs> knobs;
    std::array<juce::ComboBox, numLfos> shapeBoxes;

    using SliderAttachment = GestureSafeSliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;     // in `knobs` order
    std::vector<std::unique_ptr<ComboBoxAttachment>> comboAttachments;    // in `shapeBoxes` order

    // Written by resized, read by paint. Cards: LFO 1, LFO 2, LFO 3, RANDOM GENERATORS.
    std::array<juce::Rectangle<int>, 4> cardAreas;
    std::array<juce::Rectangle<int>, 2> curveAreas;         // LFO 1 and LFO 2 only
    std::array<juce::Rectangle<int>, numLfos> previewAreas;
    std::array<juce::Rectangle<int>, numRandomGenerators> randomColumns;

    // The preview's settings for LFO 0..2 as the page's controls hold them now; the shape is the
    // combo's selected position, -1 when nothing is selected.
    WaveformSettings lfoSettings (int lfo) const;

private:
    void layoutLfoCard (int lfo, juce::Rectangle<int> card);
    void layoutRandomColumn (int generator, juce::Rectangle<int> column);
    void drawSectionPanel (juce::Graphics&, juce::Rectangle<int> card, const juce::String& title,
                           const juce::String& subtitle, juce::Colour accent) const;

    // What the cards and the previews share: a rounded panel with a black shadow dropped below it,
    // a body shaded from the accent (alpha 26) at its top-left corner through the stops to `end` at
    // its bottom-right, and an outline 1 px inside its edge in the accent.
    struct PanelLook
    {
        float shadowDrop, corner;
        std::vector<std::pair<double, juce::uint32>> stops;
        juce::uint32 end;
        int outlineAlpha;
        float outlineWidth;
    };
    static void drawPanel (juce::Graphics&, juce::Rectangle<int> area, juce::Colour accent, const PanelLook&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoPage)
};
