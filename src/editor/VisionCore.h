#pragma once

#include "editor/KnobSupport.h"
#include "editor/PluginEditor.h"

#include <optional>

// The round animated visualiser at the centre of the main view, titled "HALMO CORE", and the
// body-type selector: its slider is bound to "morphMode" (seven body types, 0..6) and takes no
// mouse events of its own; a press or drag on the disc picks the type whose mark lies nearest the
// mouse angle. The picture (VisionCorePaint.cpp) is coloured from the current sound's parameters
// and moved by an animation phase that advances only while the core is on screen.
class QuoraneHalmoAudioProcessorEditor::VisionCore : public juce::Component,
                                                     private juce::Timer
{
public:
    // What drives the animation. By default the core runs its own 33 ms timer. With an outside
    // clock it never starts one, and whoever holds the core calls advanceAnimation once per frame
    // (a still picture at a known phase, a render that steps frame by frame).
    enum class Clock { ownTimer, outside };

    static constexpr int frameIntervalMs = 33;
    static constexpr float phaseStep = 0.045f;
    // The phase restarts at 0 once it passes 32 pi, after 2235 frames (about 74 s).
    static constexpr float phaseLimit = 100.53097f;

    static constexpr int numBodyTypes = 7;
    // The type marks stand from 124 degrees (lower left) clockwise over the top to 416 (lower
    // right), measured from the positive x axis with y down.
    static constexpr float firstMarkDegrees = 124.0f;
    static constexpr float markSweepDegrees = 292.0f;

    explicit VisionCore (QuoraneHalmoAudioProcessor& processor, Clock clock = Clock::ownTimer);
    ~VisionCore() override;

    // The body type the slider holds: its value rounded and kept within 0..6.
    int getBodyType() const;
    // Name and opaque colour of a body type; the type is kept within 0..6.
    static juce::String bodyTypeName (int type);
    static juce::Colour bodyTypeColour (int type);

    // The type label follows the slider: the type's name in its colour.
    void updateBodyTypeLabel();

    // One step of a press or drag: picks the body type whose mark lies nearest the angle of a
    // point (component coordinates) around the centre; a point within 12 px of the centre changes
    // nothing. The whole gap at the bottom belongs to the last type. The slider notifies at once,
    // so its binding writes the parameter, inside the press's change gesture: that opens with the
    // first type a press picks and closes on the release.
    void setBodyTypeFromAngle (juce::Point<float> position);

    // One animation frame: while the core is showing, the phase steps on (and restarts at 0 past
    // its limit) and the picture is repainted; a hidden core keeps its phase.
    void advanceAnimation();
    float getPhase() const noexcept { return phase; }

    // A press and its drags pick types (setBodyTypeFromAngle); the release ends their gesture.
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    // The disc and an 8 px margin round it take the mouse; the corners let clicks through.
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Slider slider;

private:
    void timerCallback() override;

    // The type a point picks, or nothing for a point too near the centre.
    std::optional<int> bodyTypeForPosition (juce::Point<float> position) const;

    QuoraneHalmoAudioProcessor& processor;
    float phase = 0.0f;
    juce::Label titleLabel;
    juce::Label typeLabel;

    // Open from the first type a press picks until the release.
    PressGesture pressGesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VisionCore)
};
