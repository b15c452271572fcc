/*
 * Compares two SynthVoice objects field by field and returns a gtest AssertionResult naming every
 * field that differs, so an EXPECT_TRUE on it reports each mismatch by name rather than a bare
 * false. Plain fields are checked one at a time through a macro with exact equality. The three
 * envelope parameter sets are compared member by member on attack, decay, sustain and release. The
 * envelope objects themselves are not compared here, so the shown tests check their stage and
 * current value separately.
 */
#pragma once

#include "engine/voice/SynthVoice.h"

#include <gtest/gtest.h>

#include <tuple>

// Compares every field of two voices (envelope and filter objects aside) and names the ones that
// differ, so a field that an operation forgets shows up by name.
inline ::testing::AssertionResult sameVoiceState (const SynthVoice& a, const SynthVoice& b)
{
    // Collects the names of mismatching fields in the order they are checked, which is also the
    // order they appear in the failure message.
    juce::StringArray differing;

// Written as ! (a == b) so each field type only needs operator==. Equality is exact: a NaN in
// either voice always counts as differing, while -0.0f and 0.0f count as equal. #field turns the
// field's name into the string that is recorded.
#define HALMO_COMPARE_FIELD(field) \
    if (! (a.field == b.field))    \
        differing.add (#field);

    // Only fields listed here are compared. A field added to SynthVoice but not listed can differ
    // without any test noticing, so the list has to be extended by hand whenever the voice
    // changes.
    HALMO_COMPARE_FIELD (note)
    HALMO_COMPARE_FIELD (velocity)
    HALMO_COMPARE_FIELD (velocityToAmp)
    HALMO_COMPARE_FIELD (velocityToFilter)
    HALMO_COMPARE_FIELD (glideTime)
    HALMO_COMPARE_FIELD (active)
    HALMO_COMPARE_FIELD (released)
    HALMO_COMPARE_FIELD (held)
    HALMO_COMPARE_FIELD (age)
    HALMO_COMPARE_FIELD (releaseAge)
    HALMO_COMPARE_FIELD (currentPitch)
    HALMO_COMPARE_FIELD (targetPitch)
    HALMO_COMPARE_FIELD (sinePhase)
    HALMO_COMPARE_FIELD (glowPhase)
    HALMO_COMPARE_FIELD (shimmerPhase)
    HALMO_COMPARE_FIELD (subPhase)
    HALMO_COMPARE_FIELD (tablePhase)
    HALMO_COMPARE_FIELD (harmonicPhase)
    HALMO_COMPARE_FIELD (auraPhaseA)
    HALMO_COMPARE_FIELD (auraPhaseB)
    HALMO_COMPARE_FIELD (modalPhase1)
    HALMO_COMPARE_FIELD (modalPhase2)
    HALMO_COMPARE_FIELD (modalPhase3)
    HALMO_COMPARE_FIELD (utilityPhase)
    HALMO_COMPARE_FIELD (unisonPhases)
    HALMO_COMPARE_FIELD (unisonIncrements)
    HALMO_COMPARE_FIELD (randomState)
    HALMO_COMPARE_FIELD (texturePhase)
    HALMO_COMPARE_FIELD (breathePhase)
    HALMO_COMPARE_FIELD (airWalk)
    HALMO_COMPARE_FIELD (noiseLowpass)
    HALMO_COMPARE_FIELD (textureNoiseState)
    HALMO_COMPARE_FIELD (noiseTexturePhase)
    HALMO_COMPARE_FIELD (grainClock)
    HALMO_COMPARE_FIELD (grainOffset)
    HALMO_COMPARE_FIELD (nextGrainOffset)
    HALMO_COMPARE_FIELD (grainMorph)
    HALMO_COMPARE_FIELD (nextGrainMorph)
    HALMO_COMPARE_FIELD (walk1)
    HALMO_COMPARE_FIELD (walk1Target)
    HALMO_COMPARE_FIELD (walk2)
    HALMO_COMPARE_FIELD (walk2Target)
    HALMO_COMPARE_FIELD (voiceSeed)
    HALMO_COMPARE_FIELD (pulseWidth)
    HALMO_COMPARE_FIELD (smoothedCutoff)
    HALMO_COMPARE_FIELD (smoothedResonance)
    HALMO_COMPARE_FIELD (slowDrift)
    HALMO_COMPARE_FIELD (slowDriftTarget)
    HALMO_COMPARE_FIELD (detuneCents)
    HALMO_COMPARE_FIELD (panOffset)
    HALMO_COMPARE_FIELD (cutoffVariation)
    HALMO_COMPARE_FIELD (attackFactor)
    HALMO_COMPARE_FIELD (releaseFactor)
    HALMO_COMPARE_FIELD (textureVariation)
    HALMO_COMPARE_FIELD (textureRateVariation)
    HALMO_COMPARE_FIELD (brightnessFollower)
    HALMO_COMPARE_FIELD (filterFollower)
    HALMO_COMPARE_FIELD (env3Smoothed)
    HALMO_COMPARE_FIELD (ampEnvLevel)
    HALMO_COMPARE_FIELD (filterEnvLevel)
    HALMO_COMPARE_FIELD (env3Level)
    HALMO_COMPARE_FIELD (level)
    HALMO_COMPARE_FIELD (fadeIn)
    HALMO_COMPARE_FIELD (stealCarry)
    HALMO_COMPARE_FIELD (sideSignal)
    HALMO_COMPARE_FIELD (panPosition)
    HALMO_COMPARE_FIELD (textureSmoothed)
    HALMO_COMPARE_FIELD (dcInput)
    HALMO_COMPARE_FIELD (dcOutput)
    HALMO_COMPARE_FIELD (ladderState)
    HALMO_COMPARE_FIELD (ladderSaturated)
    HALMO_COMPARE_FIELD (ladderCache)
    HALMO_COMPARE_FIELD (rippleState)
    HALMO_COMPARE_FIELD (ringA)
    HALMO_COMPARE_FIELD (ringB)
    HALMO_COMPARE_FIELD (writeA)
    HALMO_COMPARE_FIELD (writeB)
    HALMO_COMPARE_FIELD (pickA)
    HALMO_COMPARE_FIELD (pickB)
    HALMO_COMPARE_FIELD (pickSlow)
    HALMO_COMPARE_FIELD (bodyInput)
    HALMO_COMPARE_FIELD (pickHigh)
    HALMO_COMPARE_FIELD (exc1)
    HALMO_COMPARE_FIELD (exc2)
    HALMO_COMPARE_FIELD (exc3)
    HALMO_COMPARE_FIELD (exc4)
    HALMO_COMPARE_FIELD (exc5)
    HALMO_COMPARE_FIELD (exc6)
    HALMO_COMPARE_FIELD (body1)
    HALMO_COMPARE_FIELD (body2)
    HALMO_COMPARE_FIELD (body3)
    HALMO_COMPARE_FIELD (body4)
    HALMO_COMPARE_FIELD (modeY1)
    HALMO_COMPARE_FIELD (modeY2)

    for (auto [name, pa, pb] : { std::make_tuple ("ampEnvelopeParams", &a.ampEnvelopeParams, &b.ampEnvelopeParams),
                                 std::make_tuple ("filterEnvelopeParams", &a.filterEnvelopeParams, &b.filterEnvelopeParams),
                                 std::make_tuple ("resonanceEnvelopeParams", &a.resonanceEnvelopeParams, &b.resonanceEnvelopeParams) })
        if (pa->attack != pb->attack || pa->decay != pb->decay || pa->sustain != pb->sustain || pa->release != pb->release)
            differing.add (name);

#undef HALMO_COMPARE_FIELD

    // No name was recorded, so every listed field and every envelope parameter set matched.
    if (differing.isEmpty())
        return ::testing::AssertionSuccess();

    // The names are joined with commas; for example, if age and level differ, the message reads
    // "fields differ: age, level".
    return ::testing::AssertionFailure() << "fields differ: " << differing.joinIntoString (", ");
}
