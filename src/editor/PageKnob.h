#pragma once

#include "editor/KnobSupport.h"
#include "editor/PluginEditor.h"

#include <functional>

// The labelled rotary knob of every detail page and matrix route row: a caption, a round knob and
// the value as text below it. The slider holds the value and takes the mouse; the page binds it
// to a parameter by ID and keeps the attachment, which must die before the knob. Once bound, the
// slider's value is the parameter's own value (hertz, seconds, a choice index, ...), which the
// format code turns into text; the drawing uses the slider's normalised position.
class QuoraneHalmoAudioProcessorEditor::PageKnob : public juce::Component
{
public:
    // How the value text reads. Any code outside 0..13 shows the value with two decimals.
    enum FormatCode
    {
        percent = 0,            // 0..1 as a whole percentage: "50%"
        semitones = 1,          // "+7 st", "0 st", "-12 st"
        cents = 2,              // "+12.5 ct", "-3.0 ct"
        hertz = 3,              // "440 Hz" below 1000, then "2.50 kHz", and "12.0 kHz" from 10000
        seconds = 4,            // "250 ms" below 1, then "1.50 s"
        integer = 5,            // "3"
        rateHertz = 6,          // "0.250 Hz"
        reverbTypeName = 7,     // choice index 0..5: "ROOM" .. "CLOUD", with choice marks
        delayTypeName = 8,      // choice index 0..5: "STEREO" .. "CLOUD", with choice marks
        exciterTypeName = 9,    // 0..1 in seven steps: "FINGER" .. "HAMMER"
        variantNumber = 10,     // 0..1 in seven steps: "VAR 1" .. "VAR 7"
        bodyNumber = 11,        // 0..1 in seven steps: "BODY 1" .. "BODY 7"
        stringModeName = 12,    // 0..1 in seven steps: "PURE" .. "OVERTONE"
        signedPercent = 13      // -1..1 as a signed whole percentage: "+25%", "0%", "-40%"
    };

    PageKnob (const juce::String& name, juce::Colour accentColour, int formatCode);
    ~PageKnob() override = default;

    // The value text of a slider value under a format code.
    static juce::String formatValueText (double value, int formatCode);
    juce::String formatValueText (double value) const { return formatValueText (value, formatCode); }

    // Shows the slider's current value in the value label (no notification).
    void updateValueText();

    // Lays the slider out as a centred square from now on.
    void setSquareLayout();

    // The signed modulation-ring amount, kept within -1..1; a change below 0.0005 does nothing.
    void setModulationAmount (float amount);
    float getModulationAmount() const noexcept { return modulationRing.getAmount(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    const juce::String name;
    const juce::Colour accentColour;
    const int formatCode;

public:
    // A JUCE slider that also reports the value a binding leaves it at. Given a new range, a
    // slider moves its value into it without notification, and the binding then only calls
    // valueChanged; without this, a parameter that already held the moved value (one unison
    // voice, say) would be shown with the text of the knob's start value.
    class ValueSlider : public juce::Slider
    {
    public:
        std::function<void()> onValueShown;

    private:
        void valueChanged() override;
    };

    ValueSlider slider;

private:
    juce::Label nameLabel;
    juce::Label valueLabel;
    bool squareLayout = false;
    ModulationRing modulationRing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageKnob)
};
