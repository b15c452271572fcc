#pragma once

#include "editor/PluginEditor.h"

// The interactive picture of one ADSR envelope: the shape on a compressed time axis, handles that
// drag the attack, decay and release corners sideways and the sustain level up and down (one
// parameter per drag, inside one change gesture), and a glowing marker for every sounding voice at
// the point of the envelope where that voice is. It has no timer: its page repaints it.
//
// Geometry, hit tests, mouse handling and drags live in EnvelopeGraph.cpp; the drawing in
// EnvelopeGraphPaint.cpp.
class QuoraneHalmoAudioProcessorEditor::EnvelopeGraph : public juce::Component
{
public:
    // Which envelope level of a voice sets the brightness of its marker.
    enum Kind { amplitudeEnvelope = 0, filterEnvelope = 1, thirdEnvelope = 2 };

    // Nodes: 0 none, then one per parameter in the order the constructor takes the IDs.
    enum Node { noNode = 0, attackNode = 1, decayNode = 2, sustainNode = 3, releaseNode = 4 };

    // The values shown when a parameter is unknown (and before there is a plot to place them in).
    static constexpr float fallbackAttack = 0.25f, fallbackDecay = 0.6f, fallbackSustain = 0.7f, fallbackRelease = 1.8f;

    // The sustain segment always takes this width on the compressed time axis.
    static constexpr float sustainWidthUnits = 1.15f;

    // Everything the drawing, the hit test and the drags need, in component pixels.
    struct Geometry
    {
        float outerX = 0, outerY = 0, outerWidth = 0, outerHeight = 0;   // bounds less half a pixel
        float plotX = 0, plotY = 0, plotWidth = 0, plotHeight = 0;       // the curve's area
        float labelX = 0, labelY = 0, labelWidth = 0, labelHeight = 0;   // the title band under it

        // Attack, decay and release in seconds; sustain 0..1.
        float attack = fallbackAttack, decay = fallbackDecay, sustain = fallbackSustain, release = fallbackRelease;

        // Segment boundaries.
        float left = 0, attackEnd = 0, decayEnd = 0, sustainEnd = 0, right = 0;
        float bottom = 0, top = 0, sustainY = 0;

        // The decay curve starts at attackP3; the sustain segment runs straight from decayP3 to
        // sustainEndPoint, where the release curve starts.
        juce::Point<float> attackP0, attackP1, attackP2, attackP3;
        juce::Point<float> decayP1, decayP2, decayP3;
        juce::Point<float> sustainEndPoint;
        juce::Point<float> releaseP1, releaseP2, releaseP3;

        bool isEmpty() const noexcept { return outerWidth <= 0.0f || outerHeight <= 0.0f; }
        bool hasPlot() const noexcept { return plotWidth > 0.0f && plotHeight > 0.0f; }
    };

    EnvelopeGraph (QuoraneHalmoAudioProcessor& processor, const juce::String& title, juce::Colour accent, int kind,
                   const char* attackId, const char* decayId, const char* sustainId, const char* releaseId);

    // Ends the change gesture of a drag still in progress.
    ~EnvelopeGraph() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The geometry for the current size and parameter values.
    Geometry computeGeometry() const;

    // The node under a point: a handle within 15 px first, else a curve within 12 px, else none.
    static int hitTestNode (juce::Point<float> point, const Geometry&);

    // One drag step to the held parameter, measured against the geometry of the press.
    void dragNode (juce::Point<float> position);

    // The compressed time axis: log1p (1.8 t) + 0.18 for t >= 0, and its inverse (never below 0).
    static float timeToLogUnits (float seconds) noexcept;
    static float logUnitsToTime (float units) noexcept;

    // The cubic Bezier point at t, clamped to 0..1.
    static juce::Point<float> bezierPoint (juce::Point<float> p0, juce::Point<float> p1, juce::Point<float> p2,
                                           juce::Point<float> p3, float t) noexcept;

    int getHoverNode() const noexcept { return hoverNode; }
    int getDragNode() const noexcept { return dragNodeIndex; }

private:
    void drawNode (juce::Graphics&, juce::Point<float> centre, const juce::String& label, int node, const Geometry&) const;
    void drawVoiceMarkers (juce::Graphics&, const Geometry&) const;
    // The parameter a node drags, or null for no node or an ID the parameter tree does not know.
    juce::RangedAudioParameter* parameterOf (int node) const;
    void setCursorForNode (int node);
    // Ends the change gesture of the held parameter, if any; true when there was one.
    bool endHeldGesture();

    QuoraneHalmoAudioProcessor& processor;
    const juce::String title;
    const juce::Colour accent;
    const int kind;
    const std::array<const char*, 4> parameterIds;   // attack, decay, sustain, release: node k uses k - 1

    int hoverNode = noNode;
    int dragNodeIndex = noNode;
    juce::RangedAudioParameter* dragParameter = nullptr;   // non-null exactly while a gesture is open
    Geometry pressGeometry;
    juce::Point<float> pressPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeGraph)
};
