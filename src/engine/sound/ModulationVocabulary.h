/*
 * Fixes the modulation matrix's vocabulary: 28 source names, 127 targets that each pair a display
 * name with a parameter ID, and the source, target and amount parameter IDs of each of the 12
 * routes. The tables are inline constexpr, so every translation unit that includes this header
 * shares one definition and can read them at compile time. A stored number is a plain index, so
 * the order of the entries is part of what it means: moving, inserting or removing an entry
 * changes the meaning of every later stored number. The lookup functions declared at the end clamp
 * indices into these tables instead of rejecting them.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The names and numbers of the modulation matrix. A route stores its source and target as
// indices into these tables; index 0 of both is "Off", which makes a route do nothing. The
// parameter layout, the engine, preset files and the matrix page all read these tables, so a
// stored number means the same thing everywhere.

constexpr int numMatrixSources = 28;
// Equals the rows of matrixTargets: Off, then 7 main, 8 string, 19 exciter, 19 body, 5 amp, 8
// filter, 18 LFO, 12 random and 30 effect targets, so the last index is 126. Every row must be
// written out, because a row left out of the list holds null pointers, which getMatrixTargetNames
// and modulationDepthScale read as strings.
constexpr int numMatrixTargets = 127;
// One row of matrixRouteIds per route. Because getMatrixRouteIds clamps, route 12 or above reads
// route 11's IDs.
constexpr int numMatrixRoutes = 12;

// One matrix target: the name that getMatrixTargetNames lists and the parameter that a route to it
// moves.
struct MatrixTarget
{
    const char* displayName;
    // This is also what modulationDepthScale matches by substring and prefix, so renaming an ID
    // can change the depth scale shown for its target.
    const char* parameterId; // empty for "Off"
};

// The three parameter IDs that store one route. They follow the pattern matrixNSource,
// matrixNTarget and matrixNAmount, with N counting from 1.
struct MatrixRouteIds
{
    // The parameter that holds the route's index into matrixSourceNames.
    const char* source;
    // The parameter that holds the route's index into matrixTargets.
    const char* target;
    const char* amount;
};

// "Filter Env" appears twice (8 and 11): two distinct sources that share a name, which is why
// routes store numbers and never names.
inline constexpr std::array<const char*, numMatrixSources> matrixSourceNames {
    "Off",
    "LFO 1",
    "LFO 2",
    "LFO 3",
    "RND 1",
    "RND 2",
    "RND 3",
    "Amp Env",
    "Filter Env",
    "Resonance Env",
    "Brightness Env",
    "Filter Env",
    "Velocity",
    "Key Track",
    "Note Number",
    "Resonance Drift",
    "Slow Motion",
    "Main Exciter",
    "Main String",
    "Macro Tone",
    "Macro Motion",
    "Macro Body",
    "Macro Width",
    "Macro Space",
    "Macro Air",
    "Macro Warmth",
    "Macro Glass",
    "Macro Glow",
};

// Row i is target number i. The exciter, body and string rows carry the halmo prefixes that
// modulationDepthScale tests for. "Main: Body" has the ID "depth", which that function's depth
// test matches.
inline constexpr std::array<MatrixTarget, numMatrixTargets> matrixTargets { {
    { "Off", "" },
    { "Main: Tone", "tone" },
    { "Main: Motion", "motion" },
    { "Main: Body", "depth" },
    { "Main: Width", "width" },
    { "Main: Space", "space" },
    { "Main: Air / Glass", "air" },
    { "Main: Wood Warmth", "warmth" },
    { "String: Damping", "halmoStringDamping" },
    { "String: Stiffness", "halmoStringStiffness" },
    { "String: Sympathetic", "halmoStringSympathetic" },
    { "String: Body Send", "halmoStringBodySend" },
    { "String: Dual", "halmoStringDual" },
    { "String: Harmonic", "halmoStringHarmonic" },
    { "String: Bow", "halmoStringBow" },
    { "String: Overtone", "halmoStringOvertone" },
    { "Exciter: Contact", "halmoExciterContact" },
    { "Exciter: Hardness", "halmoExciterHardness" },
    { "Exciter: Click", "halmoExciterClick" },
    { "Exciter: Friction", "halmoExciterFriction" },
    { "Exciter: Energy", "halmoExciterEnergy" },
    { "Exciter: Velocity", "halmoExciterVelocity" },
    { "Exciter: Humanize", "halmoExciterHumanize" },
    { "Exciter: Mass", "halmoExciterMass" },
    { "Exciter: Knock", "halmoExciterKnock" },
    { "Exciter: Tone", "halmoExciterTone" },
    { "Exciter: Blur", "halmoExciterBlur" },
    { "Exciter: Thump", "halmoExciterThump" },
    { "Exciter: Body Send", "halmoExciterBodySend" },
    { "Exciter: Scrape", "halmoExciterScrape" },
    { "Exciter: Bow", "halmoExciterBow" },
    { "Exciter: Pressure", "halmoExciterPressure" },
    { "Exciter: Grain", "halmoExciterGrain" },
    { "Exciter: Bridge", "halmoExciterBridge" },
    { "Exciter: Damping", "halmoExciterDamping" },
    { "Body: Modal Q", "halmoBodyModalQ" },
    { "Body: Bloom", "halmoBodyBloom" },
    { "Body: Cavity", "halmoBodyCavity" },
    { "Body: Shimmer", "halmoBodyShimmer" },
    { "Body: Wood", "halmoBodyWood" },
    { "Body: Glass", "halmoBodyGlass" },
    { "Body: Metal", "halmoBodyMetal" },
    { "Body: Dark", "halmoBodyDark" },
    { "Body: Size", "halmoBodySize" },
    { "Body: Thickness", "halmoBodyThickness" },
    { "Body: Density", "halmoBodyDensity" },
    { "Body: Resonance", "halmoBodyResonance" },
    { "Body: Decay", "halmoBodyDecay" },
    { "Body: Spread", "halmoBodySpread" },
    { "Body: Damping", "halmoBodyDamping" },
    { "Body: Knock", "halmoBodyKnock" },
    { "Body: Air", "halmoBodyAir" },
    { "Body: Warp", "halmoBodyWarp" },
    { "Body: Drive", "halmoBodyDrive" },
    { "Amp ADSR: Attack", "attack" },
    { "Amp ADSR: Decay", "decay" },
    { "Amp ADSR: Sustain", "sustain" },
    { "Amp ADSR: Release", "release" },
    { "Amp ADSR: Velocity", "velocityToAmp" },
    { "Filter: Attack", "env2Attack" },
    { "Filter: Decay", "env2Decay" },
    { "Filter: Sustain", "env2Sustain" },
    { "Filter: Release", "env2Release" },
    { "Filter: Amount", "filterEnvAmount" },
    { "Filter: Velocity", "velocityToFilter" },
    { "Filter: Bright", "env2Amount" },
    { "Filter: Rise", "env2Rate" },
    { "Motion: LFO1 Rate", "lfo1Rate" },
    { "Motion: LFO1 Depth", "lfo1Depth" },
    { "Motion: LFO1 Phase", "lfo1Phase" },
    { "Motion: LFO1 Smooth", "lfo1Smooth" },
    { "Motion: LFO1 Bend", "lfo1Bend" },
    { "Motion: LFO1 Bias", "lfo1Bias" },
    { "Motion: LFO2 Rate", "lfo2Rate" },
    { "Motion: LFO2 Depth", "lfo2Depth" },
    { "Motion: LFO2 Phase", "lfo2Phase" },
    { "Motion: LFO2 Smooth", "lfo2Smooth" },
    { "Motion: LFO2 Bend", "lfo2Bend" },
    { "Motion: LFO2 Bias", "lfo2Bias" },
    { "Motion: LFO3 Rate", "lfo3Rate" },
    { "Motion: LFO3 Depth", "lfo3Depth" },
    { "Motion: LFO3 Phase", "lfo3Phase" },
    { "Motion: LFO3 Smooth", "lfo3Smooth" },
    { "Motion: LFO3 Bend", "lfo3Bend" },
    { "Motion: LFO3 Bias", "lfo3Bias" },
    { "Motion: RND1 Rate", "rnd1Rate" },
    { "Motion: RND1 Depth", "rnd1Depth" },
    { "Motion: RND1 Smooth", "rnd1Smooth" },
    { "Motion: RND1 Bias", "rnd1Bias" },
    { "Motion: RND2 Rate", "rnd2Rate" },
    { "Motion: RND2 Depth", "rnd2Depth" },
    { "Motion: RND2 Smooth", "rnd2Smooth" },
    { "Motion: RND2 Bias", "rnd2Bias" },
    { "Motion: RND3 Rate", "rnd3Rate" },
    { "Motion: RND3 Depth", "rnd3Depth" },
    { "Motion: RND3 Smooth", "rnd3Smooth" },
    { "Motion: RND3 Bias", "rnd3Bias" },
    { "FX: Chorus Amount", "chorusAmount" },
    { "FX: Chorus Rate", "chorusRate" },
    { "FX: Chorus Depth", "chorusDepth" },
    { "FX: Chorus Mix", "chorusMix" },
    { "FX: Ensemble Amount", "ensembleAmount" },
    { "FX: Ensemble Rate", "ensembleRate" },
    { "FX: Ensemble Depth", "ensembleDepth" },
    { "FX: Ensemble Spread", "ensembleSpread" },
    { "FX: Ensemble Mix", "ensembleMix" },
    { "FX: Dimension Amount", "dimensionAmount" },
    { "FX: Dimension Rate", "dimensionRate" },
    { "FX: Dimension Depth", "dimensionDepth" },
    { "FX: Dimension Spread", "dimensionSpread" },
    { "FX: Dimension Tone", "dimensionTone" },
    { "FX: Dimension Mix", "dimensionMix" },
    { "FX: Delay Time", "delayTime" },
    { "FX: Delay Feedback", "delayFeedback" },
    { "FX: Delay Mix", "delayMix" },
    { "FX: Reverb Amount", "reverbAmount" },
    { "FX: Reverb Size", "reverbSize" },
    { "FX: Reverb Damp", "reverbDamp" },
    { "FX: Reverb Mix", "reverbMix" },
    { "FX: Glass Amount", "sparkleAmount" },
    { "FX: Glass Color", "sparkleColor" },
    { "FX: Glass Motion", "sparkleMotion" },
    { "FX: Glass Mix", "sparkleMix" },
    { "FX: Glow Amount", "glowAmount" },
    { "FX: Glow Warmth", "glowWarmth" },
    { "FX: Glow Bloom", "glowBloom" },
    { "FX: Glow Mix", "glowMix" },
} };

// Row i holds the IDs of route i + 1, so index 0 is matrix1. getMatrixRouteIds returns a reference
// into this table, which has static storage and stays valid for the whole run.
inline constexpr std::array<MatrixRouteIds, numMatrixRoutes> matrixRouteIds { {
    { "matrix1Source", "matrix1Target", "matrix1Amount" },
    { "matrix2Source", "matrix2Target", "matrix2Amount" },
    { "matrix3Source", "matrix3Target", "matrix3Amount" },
    { "matrix4Source", "matrix4Target", "matrix4Amount" },
    { "matrix5Source", "matrix5Target", "matrix5Amount" },
    { "matrix6Source", "matrix6Target", "matrix6Amount" },
    { "matrix7Source", "matrix7Target", "matrix7Amount" },
    { "matrix8Source", "matrix8Target", "matrix8Amount" },
    { "matrix9Source", "matrix9Target", "matrix9Amount" },
    { "matrix10Source", "matrix10Target", "matrix10Amount" },
    { "matrix11Source", "matrix11Target", "matrix11Amount" },
    { "matrix12Source", "matrix12Target", "matrix12Amount" },
} };

// Both functions list names in table order, so a name's index is its stored number. Duplicates,
// such as the two "Filter Env" sources, stay as separate items.
juce::StringArray getMatrixSourceNames();
juce::StringArray getMatrixTargetNames();

// The modulated parameter's ID; an index outside the table is clamped, so 0 and below give the
// empty ID of "Off".
juce::String getMatrixTargetId (int targetIndex);

// The source, target and amount parameter IDs of route `routeIndex` (0 .. 11, clamped).
const MatrixRouteIds& getMatrixRouteIds (int routeIndex);

// How far a route to this target visibly moves it, for display.
float modulationDepthScale (int targetIndex);
