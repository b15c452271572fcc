#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Binds a slider to a parameter exactly as JUCE's slider attachment does (range, value, a user's
// drag written inside one change gesture) and keeps the host's gestures balanced when the binding
// goes first. Bindings are always released before the controls they watch, so a window closed
// mid-drag would leave the drag's gesture open: the slider's own end of the drag, when it dies,
// reaches no one. Released while drags of its slider are still open, this binding ends their
// gestures itself.
class GestureSafeSliderAttachment : private juce::Slider::Listener
{
public:
    GestureSafeSliderAttachment (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, juce::Slider& slider);
    ~GestureSafeSliderAttachment() override;

private:
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    juce::Slider& slider;
    juce::RangedAudioParameter& parameter;
    juce::AudioProcessorValueTreeState::SliderAttachment attachment;

    // Drags the slider has started and not yet ended: each began one gesture through the
    // attachment, which ends it when the drag ends.
    int openDrags = 0;

    JUCE_DECLARE_NON_COPYABLE (GestureSafeSliderAttachment)
};
