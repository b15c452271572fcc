/*
 * Provides a labelled page knob: caption on top, value text along the bottom and a rotary slider
 * between them that takes the mouse and holds the value. When the value changes, valueChanged
 * calls onValueShown, which rewrites the text through formatValueText and repaints. paint then
 * draws body, track, choice marks, value arc, modulation ring and pointer from the slider's
 * proportion along a 276-degree sweep. A format code picks how the value is written, and
 * setSquareLayout switches the slider to a centred square.
 */
#include "editor/PageKnob.h"

#include "editor/RoundDrawing.h"

#include <array>

namespace
{
using namespace rounddrawing;

// The sweep: from 132 degrees (lower left) over the top to 408 (48, lower right).
constexpr float sweepStart = 132.0f;
constexpr float sweepLength = 276.0f;

float sweepAngle (float proportion) { return sweepStart + sweepLength * proportion; }

// Fixed decimals as JUCE writes them, with a minus sign for every negative number (also one that
// rounds to zero) but none for a negative zero, which is zero.
juce::String fixed (double value, int decimals) { return juce::String (value + 0.0, decimals); }

juce::String plusWhenPositive (bool positive) { return positive ? "+" : ""; }

// A choice index read in whole steps, held within a table's range.
template <size_t N>
const char* nameAt (const std::array<const char*, N>& names, double index)
{
    // The index is rounded, then clamped: 6.4 on the six reverb names gives "CLOUD", and -0.3
    // gives "ROOM".
    return names[static_cast<size_t> (juce::jlimit (0, static_cast<int> (N) - 1, juce::roundToInt (index)))];
}

// A 0..1 value read as seven steps of 1/6: 0..6.
int sevenStep (double value) { return juce::jlimit (0, 6, juce::roundToInt (6.0 * value)); }

constexpr std::array<const char*, 6> reverbTypeNames { "ROOM", "CHAMBER", "HALL", "PLATE", "CATHEDRAL", "CLOUD" };
constexpr std::array<const char*, 6> delayTypeNames { "STEREO", "TAPE", "PING PONG", "DIFFUSE", "DUB", "CLOUD" };
constexpr std::array<const char*, 7> exciterTypeNames { "FINGER", "PICK", "FELT", "WOOD", "METAL", "BOW", "HAMMER" };
constexpr std::array<const char*, 7> stringModeNames { "PURE", "DUAL", "HARMONIC", "BOWED", "DAMPED", "BASS", "OVERTONE" };
} // namespace

QuoraneHalmoAudioProcessorEditor::PageKnob::PageKnob (const juce::String& knobName, juce::Colour accent, int code)
    : name (knobName), accentColour (accent), formatCode (code)
{
    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xF5FFFFFFu));
    nameLabel.setFont (juce::Font (11.8f, juce::Font::plain));
    nameLabel.setInterceptsMouseClicks (false, false);

    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setColour (juce::Label::textColourId, juce::Colour (0xB8FFFFFFu));
    valueLabel.setFont (juce::Font (10.6f, juce::Font::plain));
    valueLabel.setInterceptsMouseClicks (false, false);

    // Rotary from 132 degrees over the top to 408 (JUCE's clockwise-from-twelve-o'clock radians).
    setUpTransparentRotarySlider (slider);
    // 2.3038347 and 7.1209435 radians are 132 and 408 degrees, matching the painted sweep; true
    // stops a drag at the ends instead of wrapping.
    slider.setRotaryParameters (2.3038347f, 7.1209435f, true);
    slider.setRange (0.0, 1.0, 0.001);
    // The notification is asynchronous, so it arrives after onValueShown is set below; the final
    // updateValueText fills the label at once.
    slider.setValue (0.5, juce::sendNotificationAsync);
    slider.onValueShown = [this]
    {
        updateValueText();
        repaint();
    };

    // The labels lie above the slider and let its clicks through.
    addAndMakeVisible (slider);
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (valueLabel);

    updateValueText();
}

juce::String QuoraneHalmoAudioProcessorEditor::PageKnob::formatValueText (double v, int code)
{
    switch (code)
    {
        case percent:
            // 0.456 shows "46%".
            return juce::String (juce::roundToInt (100.0 * v)) + "%";

        case semitones:
        {
            const auto n = juce::roundToInt (v);
            // The sign follows the rounded step: -3.4 gives "-3 st", 2 gives "+2 st" and 0.3 gives
            // "0 st".
            return plusWhenPositive (n > 0) + juce::String (n) + " st";
        }

        case cents:
            // 12.34 shows "+12.3 ct"; the plus follows the unrounded value.
            return plusWhenPositive (v > 0.0) + fixed (v, 1) + " ct";

        case hertz:
            // 1234.5 shows "1.23 kHz", 12345 shows "12.3 kHz" and 440.4 shows "440 Hz".
            if (v >= 1000.0)
                return fixed (v / 1000.0, v < 10000.0 ? 2 : 1) + " kHz";
            return juce::String (juce::roundToInt (v)) + " Hz";

        case seconds:
            if (v < 1.0)
                return juce::String (juce::roundToInt (1000.0 * v)) + " ms";
            return fixed (v, 2) + " s";

        case integer:
            return juce::String (juce::roundToInt (v));

        case rateHertz:
            return fixed (v, 3) + " Hz";

        case reverbTypeName:
            return nameAt (reverbTypeNames, v);

        case delayTypeName:
            return nameAt (delayTypeNames, v);

        case exciterTypeName:
            // sevenStep keeps the index within the seven names: 0.42 gives step 3, "WOOD".
            return exciterTypeNames[static_cast<size_t> (sevenStep (v))];

        case variantNumber:
            return "VAR " + juce::String (sevenStep (v) + 1);

        case bodyNumber:
            return "BODY " + juce::String (sevenStep (v) + 1);

        case stringModeName:
            return stringModeNames[static_cast<size_t> (sevenStep (v))];

        case signedPercent:
        {
            // The sign follows the rounded percent, so 0.004 reads "0%" and 0.25 reads "+25%".
            const auto n = juce::roundToInt (100.0 * v);
            return plusWhenPositive (n > 0) + juce::String (n) + "%";
        }

        default:
            return fixed (v, 2);
    }
}

void QuoraneHalmoAudioProcessorEditor::PageKnob::ValueSlider::valueChanged()
{
    if (onValueShown != nullptr)
        onValueShown();
}

void QuoraneHalmoAudioProcessorEditor::PageKnob::updateValueText()
{
    valueLabel.setText (formatValueText (slider.getValue()), juce::dontSendNotification);
}

void QuoraneHalmoAudioProcessorEditor::PageKnob::setSquareLayout()
{
    // Setting the flag alone would wait for the next resize; calling resized moves the slider at
    // once.
    squareLayout = true;
    resized();
    repaint();
}

void QuoraneHalmoAudioProcessorEditor::PageKnob::setModulationAmount (float amount)
{
    // setAmount reports whether the ring changed, so an unchanged amount costs no repaint.
    if (modulationRing.setAmount (amount))
        repaint();
}

void QuoraneHalmoAudioProcessorEditor::PageKnob::resized()
{
    const auto w = getWidth();
    // For 80 x 100: caption 0..16 and value label 85..100. The remaining 69 px go to the slider,
    // at (2, 18, 76, 65), or as a 67 px square at (7, 17) in the square layout.
    auto top = juce::jmin (getHeight(), 16);
    auto rest = getHeight() - top;
    nameLabel.setBounds (0, 0, w, top);

    // The coarse and fine pitch knobs sit a little lower under their captions.
    if (name == "Coarse" || name == "Fine")
    {
        // The 5 px comes out of the slider's share; the value label keeps its place at the bottom.
        const auto gap = juce::jmin (rest, 5);
        top += gap;
        rest -= gap;
    }

    const auto valueHeight = juce::jmin (rest, 15);
    valueLabel.setBounds (0, top + rest - valueHeight, w, valueHeight);
    rest -= valueHeight;

    if (squareLayout)
    {
        const auto side = juce::jmax (0, juce::jmin (rest - 2, w - 4));
        slider.setBounds (w / 2 - side / 2, top + rest / 2 - side / 2, side, side);
    }
    else
    {
        slider.setBounds (2, top + 2, juce::jmax (0, w - 4), juce::jmax (0, rest - 4));
    }
}

void QuoraneHalmoAudioProcessorEditor::PageKnob::paint (juce::Graphics& g)
{
    // Sizes follow the slider's width only, so a stretched slider taller than wide still draws
    // circles that fit its width. For a 67 px square slider, s is 59 and the track radius about
    // 21.8.
    const auto area = slider.getBounds().toFloat().reduced (4.0f);
    const auto s = juce::jmax (0.0f, area.getWidth());
    const auto c = area.getCentre();
    const auto trackRadius = 0.37f * s;

    // Position along the sweep through the slider's own range, so a skewed or bound range draws
    // where the mouse put it.
    const auto p = clampSafe (static_cast<float> (slider.valueToProportionOfLength (slider.getValue())), 0.0f, 1.0f);
    const bool enabled = isEnabled();

    // Shadow and body.
    const auto body = squareAround (c, 0.92f * s);
    g.setColour (juce::Colour (0x61000000u));
    fillCircle (g, body.translated (0.0f, 2.0f));

    fillShadedCircle (g, body, Shading::diagonal, juce::Colour (0x1AFFFFFFu), 0.42, juce::Colour (0xE619130Eu), juce::Colour (0xB2000000u));

    g.setColour (juce::Colour (0x12FFFFFFu));
    outlineCircle (g, body.reduced (1.5f), 1.0f);

    // Track.
    const auto track = polylineArc (c, trackRadius, sweepAngle (0.0f), sweepAngle (1.0f), 80);
    strokeRounded (g, track, juce::Colour (0x94000000u), 6.8f);
    strokeRounded (g, track, juce::Colour (0x0FFFFFFFu), 3.4f);

    // Six choice marks for the knobs that pick one of six types.
    if (formatCode == reverbTypeName || formatCode == delayTypeName)
    {
        // The mark follows the raw value as an index 0..5, as nameAt reads it, not the proportion
        // p.
        const auto selected = juce::jlimit (0, 5, juce::roundToInt (slider.getValue()));

        for (int i = 0; i < 6; ++i)
        {
            // Six marks at fifths of the sweep, 7 px outside the track: the first at 132 degrees,
            // the last at 408.
            const auto dot = pointOnCircle (c, trackRadius + 7.0f, sweepAngle (static_cast<float> (i) / 5.0f));

            if (i == selected)
            {
                g.setColour (accentColour.withAlpha (enabled ? 0.96f : 0.34f));
                fillCircle (g, squareAround (dot, 4.8f));
                g.setColour (accentColour.withAlpha (enabled ? 0.22f : 0.08f));
                outlineCircle (g, squareAround (dot, 9.2f), 1.0f);
            }
            else
            {
                g.setColour (juce::Colours::white.withAlpha (enabled ? 0.18f : 0.08f));
                fillCircle (g, squareAround (dot, 3.2f));
            }
        }
    }

    // Value arc: a wide faint glow, then the line itself.
    if (p > 0.0f)
    {
        // Glow and line share one arc from the sweep's start to p; a disabled knob draws the line
        // at a third of the opacity.
        const auto arc = polylineArc (c, trackRadius, sweepAngle (0.0f), sweepAngle (p), 64);
        strokeRounded (g, arc, accentColour.withAlpha (static_cast<juce::uint8> (0x2E)), 7.8f);
        strokeRounded (g, arc, accentColour.withAlpha (enabled ? 0.9f : 0.3f), 3.6f);
    }

    // Modulation ring from the value towards where the modulation takes it.
    if (const auto end = modulationRing.ringEnd (p))
    {
        // ringEnd returns an optional end proportion; with one, the ring spans from p to it,
        // widest and faintest stroke first.
        const auto ring = polylineArc (c, trackRadius, sweepAngle (p), sweepAngle (*end), 42);
        const auto base = enabled ? 0.92f : 0.28f;
        strokeRounded (g, ring, modulationRing.colour().withAlpha (0.18f * base), 8.8f);
        strokeRounded (g, ring, modulationRing.colour().withAlpha (0.72f * base), 4.0f);
        strokeRounded (g, ring, juce::Colours::white.withAlpha (0.22f * base), 1.2f);
    }

    // Cap and pointer.
    const auto cap = squareAround (c, 0.5f * s);
    // The cap covers the middle of the body, and the pointer, from 0.045 s to 0.195 s, stays
    // within it.
    fillShadedCircle (g, cap, Shading::vertical, juce::Colour (0x38FFFFFFu), 0.52, juce::Colour (0xF51A130Eu), juce::Colour (0xFA120D0Au));

    g.setColour (juce::Colour (0x7A000000u));
    outlineCircle (g, cap, 1.6f);

    g.setColour (juce::Colours::white.withAlpha (enabled ? 0.88f : 0.28f));
    drawRadialLine (g, c, sweepAngle (p), 0.045f * s, 0.195f * s, 1.8f);
}
