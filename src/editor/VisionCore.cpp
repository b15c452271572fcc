/*
 * Shows a round core for picking a body type, with a caption and the type's name in its colour
 * taken from the bodyTypes table. The slider holds the type index and its binding, but it never
 * takes the mouse. Instead the core's own mouse handlers map a press angle to a type with
 * bodyTypeForPosition and pass it to pressGesture. Each slider change updates the label and
 * repaints. Animation moves the phase forward in advanceAnimation, which runs from the core's own
 * timer or from a caller, depending on the Clock given.
 */
#include "editor/VisionCore.h"

#include <array>
#include <cmath>

namespace
{
using VisionCore = QuoraneHalmoAudioProcessorEditor::VisionCore;

// One table row holds a display name and a 24-bit RGB with no alpha.
struct BodyType
{
    const char* name;
    juce::uint32 rgb;
};

// In the order of the choices of "morphMode", so a type is that parameter's choice index.
constexpr std::array<BodyType, VisionCore::numBodyTypes> bodyTypes { {
    { "Wood", 0xB07848 },
    { "Glass", 0xBCE8E0 },
    { "Metal", 0xC69660 },
    { "Hybrid", 0xE4AA60 },
    { "Hollow", 0x966840 },
    { "Dark Body", 0x744E36 },
    { "Crystal", 0xDCE8D4 },
} };

const BodyType& bodyTypeRow (int type)
{
    // An out-of-range type is clamped rather than rejected: -1 reads the first row and a large
    // index reads the last.
    return bodyTypes[static_cast<size_t> (juce::jlimit (0, VisionCore::numBodyTypes - 1, type))];
}

// Presses nearer the centre than this have no usable angle.
constexpr float deadCentreRadius = 12.0f;
} // namespace

QuoraneHalmoAudioProcessorEditor::VisionCore::VisionCore (QuoraneHalmoAudioProcessor& p, Clock clock)
    : processor (p)
{
    // Title and type name only show text: the disc under them takes the mouse.
    titleLabel.setText ("HALMO CORE", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xC2FFFFFFu));
    titleLabel.setFont (juce::Font (15.0f, juce::Font::plain));
    titleLabel.setInterceptsMouseClicks (false, false);

    typeLabel.setJustificationType (juce::Justification::centred);
    typeLabel.setFont (juce::Font (19.0f, juce::Font::plain));
    typeLabel.setInterceptsMouseClicks (false, false);

    // Rotary from 124 degrees over the top to 416 (JUCE's clockwise-from-twelve-o'clock radians).
    // The slider only holds the type and its binding; the core takes the mouse itself.
    setUpTransparentRotarySlider (slider);
    slider.setRotaryParameters (2.1642084f, 7.26057f, true);
    slider.setRange (0.0, 6.0, 1.0);
    // The core starts at type 3, Hybrid, until a binding sets the value.
    slider.setValue (3.0, juce::sendNotificationAsync);
    slider.setInterceptsMouseClicks (false, false);
    slider.onValueChange = [this]
    {
        updateBodyTypeLabel();
        repaint();
    };

    addAndMakeVisible (slider);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (typeLabel);

    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    // Called once here so the label holds the starting type's name before any value-change
    // callback runs.
    updateBodyTypeLabel();

    // Without Clock::ownTimer no timer starts, and the phase moves only when something else calls
    // advanceAnimation.
    if (clock == Clock::ownTimer)
        startTimer (frameIntervalMs);
}

QuoraneHalmoAudioProcessorEditor::VisionCore::~VisionCore()
{
    stopTimer();
}

int QuoraneHalmoAudioProcessorEditor::VisionCore::getBodyType() const
{
    // Rounds and clamps, so a slider value of 2.6 reads as type 3.
    return juce::jlimit (0, numBodyTypes - 1, juce::roundToInt (slider.getValue()));
}

juce::String QuoraneHalmoAudioProcessorEditor::VisionCore::bodyTypeName (int type)
{
    return bodyTypeRow (type).name;
}

juce::Colour QuoraneHalmoAudioProcessorEditor::VisionCore::bodyTypeColour (int type)
{
    // OR-ing in full alpha makes the 24-bit table colour opaque.
    return juce::Colour (0xFF000000u | bodyTypeRow (type).rgb);
}

void QuoraneHalmoAudioProcessorEditor::VisionCore::updateBodyTypeLabel()
{
    const auto type = getBodyType();
    typeLabel.setText (bodyTypeName (type), juce::dontSendNotification);
    typeLabel.setColour (juce::Label::textColourId, bodyTypeColour (type).withAlpha (static_cast<juce::uint8> (0xF0)));
}

std::optional<int> QuoraneHalmoAudioProcessorEditor::VisionCore::bodyTypeForPosition (juce::Point<float> position) const
{
    const auto offset = position - juce::Point<float> (static_cast<float> (getWidth()) / 2.0f, static_cast<float> (getHeight()) / 2.0f);
    // A press within 12 px of the centre returns no type, so it leaves the value unchanged.
    if (offset.getDistanceFromOrigin() < deadCentreRadius)
        return std::nullopt;

    // Because y points down, atan2 gives clockwise degrees from -180 to 180. An offset of (0, 20)
    // gives 90 (below), and (0, -20) gives -90, which becomes 270. Angles before the first mark
    // get another 360, so a sweep that passes 360 stays continuous.
    auto degrees = juce::radiansToDegrees (std::atan2 (offset.y, offset.x));
    if (degrees < 0.0f)
        degrees += 360.0f;
    if (degrees < firstMarkDegrees)
        degrees += 360.0f;

    // Angles past the end of the sweep clamp to t = 1, which is the last type.
    const auto t = juce::jlimit (0.0f, 1.0f, (degrees - firstMarkDegrees) / markSweepDegrees);
    // t is scaled across the evenly spaced marks and rounded to the nearest one.
    return juce::jlimit (0, numBodyTypes - 1, juce::roundToInt (static_cast<float> (numBodyTypes - 1) * t));
}

void QuoraneHalmoAudioProcessorEditor::VisionCore::setBodyTypeFromAngle (juce::Point<float> position)
{
    // pressGesture receives a value only when the position yields a type.
    if (const auto type = bodyTypeForPosition (position))
        pressGesture.setValue (slider, *type);
}

void QuoraneHalmoAudioProcessorEditor::VisionCore::advanceAnimation()
{
    if (! isShowing())
        return;

    // The phase resets to 0 once it passes the limit, rather than wrapping by subtraction.
    phase += phaseStep;
    if (phase > phaseLimit)
        phase = 0.0f;

    repaint();
}

void QuoraneHalmoAudioProcessorEditor::VisionCore::timerCallback()
{
    advanceAnimation();
}

void QuoraneHalmoAudioProcessorEditor::VisionCore::mouseDown (const juce::MouseEvent& event)
{
    // end is called at the start of a press as well as on mouseUp, so each press begins with no
    // earlier gesture still held open.
    pressGesture.end();
    setBodyTypeFromAngle (event.position);
}

void QuoraneHalmoAudioProcessorEditor::VisionCore::mouseDrag (const juce::MouseEvent& event)
{
    setBodyTypeFromAngle (event.position);
}

void QuoraneHalmoAudioProcessorEditor::VisionCore::mouseUp (const juce::MouseEvent&)
{
    pressGesture.end();
}

bool QuoraneHalmoAudioProcessorEditor::VisionCore::hitTest (int x, int y)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // The reach is the radius of the largest circle with a 12 px margin, plus 8. For example, 300
    // x 260 gives (260 - 24) / 2 + 8 = 126. A click outside it is not taken by the core and passes
    // to what lies behind.
    const auto reach = (juce::jmin (w, h) - 24.0f) / 2.0f + 8.0f;
    return juce::Point<float> (static_cast<float> (x), static_cast<float> (y)).getDistanceFrom ({ w / 2.0f, h / 2.0f }) <= reach;
}

void QuoraneHalmoAudioProcessorEditor::VisionCore::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The slider covers the whole core, since it only holds the value and never takes the mouse.
    slider.setBounds (0, 0, w, h);
    // The title along the top edge in a box that holds its font's full height inside the component,
    // which clips whatever reaches beyond it: its letters are drawn whole.
    const auto titleHeight = static_cast<int> (std::ceil (titleLabel.getFont().getHeight())) + titleLabel.getBorderSize().getTopAndBottom();
    titleLabel.setBounds (0, 0, w, titleHeight);
    // The type name sits in a 36 px band centred on the core's middle.
    typeLabel.setBounds (0, h / 2 - 18, w, 36);
}
