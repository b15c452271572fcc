/*
 * Counts the slider's open drags through its listener callbacks. The destructor body runs before
 * the attachment member is destroyed, so the leftover gestures are ended while the binding still
 * exists.
 */
#include "editor/GestureSafeSliderAttachment.h"

GestureSafeSliderAttachment::GestureSafeSliderAttachment (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                                          juce::Slider& s)
    : slider (s),
      parameter (*tree.getParameter (parameterId)),
      attachment (tree, parameterId, s)
{
    slider.addListener (this);
}

GestureSafeSliderAttachment::~GestureSafeSliderAttachment()
{
    slider.removeListener (this);

    for (; openDrags > 0; --openDrags)
        parameter.endChangeGesture();
}

void GestureSafeSliderAttachment::sliderDragStarted (juce::Slider*)
{
    ++openDrags;
}

void GestureSafeSliderAttachment::sliderDragEnded (juce::Slider*)
{
    // jmax keeps the count at zero if a drag end arrives without a matching start.
    openDrags = juce::jmax (0, openDrags - 1);
}
