/*
 * Turns the current parameter values into the picture's three palette colours and the colour that
 * moves between them. readSoundValues copies nineteen values out of the tree into a SoundValues,
 * and makePalette blends fixed colours weighted by those values. p3 is built from p1 and p2, so
 * those two must be worked out first. shiftingColour then mixes the three colours, steered by two
 * sine inputs.
 */
#include "editor/VisionCorePalette.h"

#include <cmath>

namespace visioncore
{
namespace
{
// A parameter the tree does not know leaves value untouched, so the SoundValues default stands.
// Otherwise the raw value, in the parameter's own range, is loaded atomically.
void read (juce::AudioProcessorValueTreeState& tree, const char* parameterId, float& value)
{
    if (const auto* raw = tree.getRawParameterValue (parameterId))
        value = raw->load();
}

void readSwitch (juce::AudioProcessorValueTreeState& tree, const char* parameterId, float& on)
{
    if (const auto* raw = tree.getRawParameterValue (parameterId))
        on = raw->load() >= 0.5f ? 1.0f : 0.0f;
}
} // namespace

SoundValues readSoundValues (juce::AudioProcessorValueTreeState& tree)
{
    SoundValues v;
    read (tree, "aether", v.aether);
    read (tree, "drift", v.drift);
    read (tree, "tone", v.tone);
    read (tree, "motion", v.motion);
    read (tree, "depth", v.depth);
    read (tree, "width", v.width);
    read (tree, "space", v.space);
    read (tree, "air", v.air);
    read (tree, "warmth", v.warmth);
    read (tree, "glowAmount", v.glow);
    read (tree, "sparkleAmount", v.sparkle);
    readSwitch (tree, "chorus", v.chorusOn);
    read (tree, "chorusAmount", v.chorusAmount);
    readSwitch (tree, "ensemble", v.ensembleOn);
    read (tree, "ensembleAmount", v.ensembleAmount);
    readSwitch (tree, "dimension", v.dimensionOn);
    read (tree, "dimensionAmount", v.dimensionAmount);
    readSwitch (tree, "reverb", v.reverbOn);
    read (tree, "reverbAmount", v.reverbAmount);
    return v;
}

// Each channel is summed with its weight and then divided by the total weight. For example, colour
// A at weight 1 and colour B at weight 3 give 0.25 A + 0.75 B. Alpha is ignored.
juce::Colour blend (std::initializer_list<std::pair<juce::Colour, float>> weightedColours)
{
    float red = 0.0f, green = 0.0f, blue = 0.0f, total = 0.0f;

    for (const auto& [colour, weight] : weightedColours)
    {
        // NaN counts as no weight, like a negative one.
        const auto w = weight > 0.0f ? weight : 0.0f;
        red += colour.getFloatRed() * w;
        green += colour.getFloatGreen() * w;
        blue += colour.getFloatBlue() * w;
        total += w;
    }

    // Weights that are all zero, negative or NaN land here instead of dividing by almost nothing.
    if (total <= 1.0e-4f)
        return juce::Colour (0xFFDA944Fu);

    return juce::Colour::fromFloatRGBA (red / total, green / total, blue / total, 1.0f);
}

Palette makePalette (const SoundValues& v)
{
    // A switch reading 0 wipes out its amount. With reverbOn 0 and reverbAmount 0.68, reverb is 0,
    // and its row in p1 keeps only its base weight of 0.2.
    const auto chorus = v.chorusAmount * v.chorusOn;
    const auto ensemble = v.ensembleAmount * v.ensembleOn;
    const auto dimension = v.dimensionAmount * v.dimensionOn;
    const auto reverb = v.reverbAmount * v.reverbOn;

    using juce::Colour;
    Palette p;
    // Each weight is a slope times a value plus a base. While the values are 0 or more, every
    // weight is at least its base, so the fallback colour is not reached. For example, warmth 0.5
    // gives 1.8 * 0.5 + 0.9 = 1.8.
    p.p1 = blend ({ { Colour (0xFFE9C07Cu), 1.8f * v.warmth + 0.9f },
                    { Colour (0xFFDD9651u), 1.55f * v.space + 0.72f },
                    { Colour (0xFFECC37Cu), 1.4f * v.sparkle + 0.45f },
                    { Colour (0xFFE29A52u), 0.9f * v.drift + 0.3f },
                    { Colour (0xFFDE9751u), 0.85f * reverb + 0.2f } });
    p.p2 = blend ({ { Colour (0xFFE29A52u), 1.75f * v.motion + 0.85f },
                    { Colour (0xFFECA056u), 1.55f * v.depth + 0.8f },
                    { Colour (0xFFDF9851u), 1.4f * v.width + 0.72f },
                    { Colour (0xFFECA056u), 1.25f * v.air + 0.5f },
                    { Colour (0xFFEAAF73u), 1.55f * v.glow + 0.42f },
                    { Colour (0xFFE79D54u), 1.05f * v.aether + 0.3f },
                    { Colour (0xFFECA056u), 0.9f * dimension + 0.16f } });
    // p1 and p2 go in at a fixed 0.6 each, so p3 also moves with every parameter behind them.
    p.p3 = blend ({ { Colour (0xFFE79D54u), 1.4f * v.tone + 0.9f },
                    { Colour (0xFFE99F55u), 1.05f * chorus + 0.35f },
                    { Colour (0xFFE8C07Bu), 0.95f * ensemble + 0.22f },
                    { Colour (0xFFEAAF73u), 1.15f * v.glow + 0.28f },
                    { p.p1, 0.6f },
                    { p.p2, 0.6f } });
    return p;
}

juce::Colour shiftingColour (const Palette& p, float a, float b, float base)
{
    // towardsP2 swings over the full range 0..1. For example, a = 0, b = 0 and base 0.22 give the
    // midpoint of p1 and p2, then 22% of the way on towards p3.
    const auto towardsP2 = juce::jlimit (0.0f, 1.0f, 0.5f + 0.5f * std::sin (a));
    // Stays within base ± 0.25, with the clamp holding it at 0 for small bases.
    const auto towardsP3 = juce::jlimit (0.0f, 1.0f, base + 0.25f * std::sin (b));
    return p.p1.interpolatedWith (p.p2, towardsP2).interpolatedWith (p.p3, towardsP3);
}
} // namespace visioncore
