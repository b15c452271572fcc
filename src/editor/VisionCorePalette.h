#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <utility>

// The colours of the vision core's picture, worked out from the current sound at every paint: three
// palette colours blended from nineteen parameter values, and the shifting colour that the moving
// elements take between them.
namespace visioncore
{
// The parameter values the picture reads, each in its parameter's own range. The four effect
// switches read 1 when on (a raw value of 0.5 or more), else 0.
struct SoundValues
{
    float aether = 0.35f, drift = 0.25f;
    float tone = 0.5f, motion = 0.5f, depth = 0.5f, width = 0.5f, space = 0.5f, air = 0.5f, warmth = 0.5f;
    float glow = 0.28f, sparkle = 0.22f;
    float chorusOn = 1.0f, chorusAmount = 0.64f;
    float ensembleOn = 0.0f, ensembleAmount = 0.0f;
    float dimensionOn = 0.0f, dimensionAmount = 0.0f;
    float reverbOn = 1.0f, reverbAmount = 0.68f;
};

// Reads the values without a lock; a parameter the tree does not know keeps the default above,
// which is that parameter's own default.
SoundValues readSoundValues (juce::AudioProcessorValueTreeState& tree);

struct Palette
{
    juce::Colour p1, p2, p3;
};

// The weighted mean of the colours' red, green and blue, opaque. Negative weights count as 0;
// when the weights add up to 1e-4 or less the result is the accent orange 0xFFDA944F.
juce::Colour blend (std::initializer_list<std::pair<juce::Colour, float>> weightedColours);

// P1 follows warmth, space, sparkle, drift and the reverb; P2 motion, depth, width, air, glow, the
// exciter and the dimension stage; P3 tone, chorus, ensemble and glow, with P1 and P2 mixed in.
// An effect that is switched off adds only its base weight, whatever its amount.
Palette makePalette (const SoundValues&);

// P1 drifting towards P2 with sin a, then towards P3 around a base share with sin b.
juce::Colour shiftingColour (const Palette&, float a, float b, float base);
} // namespace visioncore
