/*
 * Checks the plug-in's parameter layout against a hand-written table. Each of the 243 parameters
 * must sit at its position with its ID, display name, type, range, step, default and choice items.
 * The main test walks the table in order and casts each processor parameter to the type its Kind
 * calls for. Float rows then go to expectFloatParameter, and choice rows compare against itemsOf.
 * Further tests pin the tree's state type, the square-law mapping and snapping of the three LFO
 * rates, and the output level, whose default must give unity gain exactly.
 */
#include "core/PluginProcessor.h"

#include "core/OutputLevel.h"
#include "engine/sound/ExpectedVocabulary.h"

#include <gtest/gtest.h>

namespace
{
namespace parameterlayouttests
{
namespace
{
// Chooses which parameter class a row must be and how it is checked. linear and squareLaw are both
// AudioParameterFloat; the square-law kind maps nonlinearly and has no step. The three choice
// kinds differ only in where their item list comes from.
enum class Kind
{
    // A float range with a fixed step. Its range and snapping are checked in expectFloatParameter.
    linear,
    // A float range used by the LFO rates. Its mapping and snapping are checked in
    // SquareLawRatesMapAndSnapOnTheirOwnGrid, not through the step column, which is 0 for these
    // rows.
    squareLaw,
    choice,
    toggle,
    // Item names come from expected::sourceNames rather than from the row, so the matrix rows do
    // not repeat the vocabulary twelve times.
    sourceChoice,
    targetChoice
};

// One designed parameter. The meaning of the numeric columns depends on kind, as noted on each
// field.
struct ExpectedParameter
{
    // 1-based slot in the processor's parameter list. The main test checks it equals the row's
    // index plus one, so a row moved inside the table fails at once.
    int position;
    const char* id;
    const char* name;
    Kind kind;
    // For floats these are the real range, step and default. For choices, minimum is 0, maximum is
    // the item count minus one, step is 1 and the default is an item index. For toggles only
    // defaultValue counts (0 or 1), and the rest are left at 0.
    double minimum, maximum, step, defaultValue;
    // Filled only for plain choice rows. It stays empty for source and target rows, whose items
    // itemsOf takes from the vocabulary.
    std::vector<const char*> items;
};

// The layout as designed, row by row: position, ID, display name, kind, range, step, default
// (an item index for choices, 0 or 1 for switches) and the choice items. Source and target
// choices take the vocabulary's names.
const std::vector<ExpectedParameter>& expectedLayout()
{
    // A function-local static, so the 243 rows are built once, on the first call, and every test
    // shares them by reference.
    static const std::vector<ExpectedParameter> table {
    { 1, "aether", "Exciter Type", Kind::linear, 0.0, 1.0, 0.001, 0.35, {  } },
    { 2, "drift", "Resonance Drift", Kind::linear, 0.0, 1.0, 0.001, 0.25, {  } },
    { 3, "tone", "Tone", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 4, "motion", "Motion", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 5, "depth", "Body", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 6, "width", "Width", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 7, "space", "Space", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 8, "air", "Air / Glass", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 9, "warmth", "Wood Warmth", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 10, "morphMode", "Body Type", Kind::choice, 0.0, 6.0, 1.0, 3.0, { "Wood", "Glass", "Metal", "Hybrid", "Hollow", "Dark Body", "Crystal" } },
    { 11, "output", "Output", Kind::linear, 0.0, 1.0, 0.001, 0.72727275, {  } },
    { 12, "chorusAmount", "Chorus Amount", Kind::linear, 0.0, 1.0, 0.001, 0.64, {  } },
    { 13, "ensembleAmount", "Ensemble Amount", Kind::linear, 0.0, 1.0, 0.001, 0.0, {  } },
    { 14, "dimensionAmount", "Dimension Amount", Kind::linear, 0.0, 1.0, 0.001, 0.0, {  } },
    { 15, "reverbAmount", "Reverb Amount", Kind::linear, 0.0, 1.0, 0.001, 0.68, {  } },
    { 16, "sparkleAmount", "Glass Amount", Kind::linear, 0.0, 1.0, 0.001, 0.22, {  } },
    { 17, "glowAmount", "Glow Amount", Kind::linear, 0.0, 1.0, 0.001, 0.28, {  } },
    { 18, "waveType", "String 1 Wave", Kind::choice, 0.0, 4.0, 1.0, 0.0, { "Modal", "Square", "Tri", "Saw", "Pulse" } },
    { 19, "osc2WaveType", "String 2 Wave", Kind::choice, 0.0, 4.0, 1.0, 2.0, { "Modal", "Square", "Tri", "Saw", "Pulse" } },
    { 20, "osc2Coarse", "String 2 Coarse", Kind::linear, -24.0, 24.0, 1.0, 0.0, {  } },
    { 21, "osc1Fine", "String 1 Fine", Kind::linear, -12.0, 12.0, 0.01, 0.0, {  } },
    { 22, "osc2Fine", "String 2 Fine", Kind::linear, -12.0, 12.0, 0.01, 0.0, {  } },
    { 23, "oscMix", "String Mix", Kind::linear, 0.0, 1.0, 0.001, 0.52, {  } },
    { 24, "gain", "Core Gain", Kind::linear, 0.0, 1.5, 0.001, 1.0, {  } },
    { 25, "whiteNoiseMix", "White Mix", Kind::linear, 0.0, 1.0, 0.0001, 0.02, {  } },
    { 26, "pinkNoiseMix", "Pink Mix", Kind::linear, 0.0, 1.0, 0.0001, 0.04, {  } },
    { 27, "noiseColor", "Noise Material", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 28, "noiseFilterCutoff", "Noise Damping", Kind::linear, 20.0, 20000.0, 1.0, 9000.0, {  } },
    { 29, "unisonVoices", "Unison Voices", Kind::linear, 1.0, 16.0, 1.0, 4.0, {  } },
    { 30, "unisonSpread", "String Spread", Kind::linear, 0.0, 34.0, 0.01, 14.0, {  } },
    { 31, "attack", "Amp Attack", Kind::linear, 0.001, 12.0, 0.001, 0.006, {  } },
    { 32, "decay", "Amp Decay", Kind::linear, 0.001, 12.0, 0.001, 0.38, {  } },
    { 33, "sustain", "Amp Sustain", Kind::linear, 0.0, 1.0, 0.001, 0.16, {  } },
    { 34, "release", "Amp Release", Kind::linear, 0.01, 20.0, 0.001, 0.72, {  } },
    { 35, "velocityToAmp", "Vel->Amp", Kind::linear, 0.0, 1.0, 0.001, 0.0, {  } },
    { 36, "velocityToFilter", "Vel->Filter", Kind::linear, 0.0, 1.0, 0.001, 0.0, {  } },
    { 37, "cutoff", "Filter Cutoff", Kind::linear, 20.0, 20000.0, 1.0, 3200.0, {  } },
    { 38, "resonance", "Body Resonance", Kind::linear, 0.01, 2.0, 0.001, 0.16, {  } },
    { 39, "filterEnvAmount", "Filter Env Amount", Kind::linear, 0.0, 1.0, 0.001, 0.12, {  } },
    { 40, "filterDrive", "Filter Drive", Kind::linear, 0.0, 5.0, 0.001, 0.24, {  } },
    { 41, "filterKeyTrack", "Filter Keytrack", Kind::linear, 0.0, 1.0, 0.001, 0.25, {  } },
    { 42, "delayTime", "Delay Time", Kind::linear, 0.02, 1.2, 0.001, 0.46, {  } },
    { 43, "delayFeedback", "Delay Feedback", Kind::linear, 0.0, 0.9, 0.001, 0.28, {  } },
    { 44, "delayMix", "Delay Mix", Kind::linear, 0.0, 0.7, 0.001, 0.12, {  } },
    { 45, "chorusRate", "Chorus Rate", Kind::linear, 0.01, 1.2, 0.001, 0.16, {  } },
    { 46, "chorusDepth", "Chorus Depth", Kind::linear, 0.0, 1.0, 0.001, 0.44, {  } },
    { 47, "chorusMix", "Chorus Mix", Kind::linear, 0.0, 1.0, 0.001, 0.26, {  } },
    { 48, "reverbSize", "Reverb Size", Kind::linear, 0.0, 1.0, 0.001, 0.78, {  } },
    { 49, "reverbDamp", "Reverb Damp", Kind::linear, 0.0, 1.0, 0.001, 0.48, {  } },
    { 50, "reverbMix", "Reverb Mix", Kind::linear, 0.0, 1.0, 0.001, 0.32, {  } },
    { 51, "lfo1Rate", "LFO1 Rate", Kind::squareLaw, 0.001, 20.0, 0.0, 0.08, {  } },
    { 52, "lfo1Depth", "LFO1 Depth", Kind::linear, 0.0, 1.0, 0.001, 0.1, {  } },
    { 53, "lfo1Phase", "LFO1 Phase", Kind::linear, 0.0, 1.0, 0.001, 0.0, {  } },
    { 54, "lfo1Smooth", "LFO1 Smooth", Kind::linear, 0.0, 1.0, 0.001, 0.08, {  } },
    { 55, "lfo1Bend", "LFO1 Bend", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 56, "lfo1Bias", "LFO1 Bias", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 57, "lfo1Shape", "LFO1 Shape", Kind::choice, 0.0, 3.0, 1.0, 0.0, { "Sine", "Triangle", "Saw", "Stepped" } },
    { 58, "lfo2Enabled", "LFO2 Enabled", Kind::toggle, 0.0, 0.0, 0.0, 0.0, {  } },
    { 59, "lfo2Rate", "LFO2 Rate", Kind::squareLaw, 0.001, 20.0, 0.0, 0.1, {  } },
    { 60, "lfo2Depth", "LFO2 Depth", Kind::linear, 0.0, 1.0, 0.001, 0.03, {  } },
    { 61, "lfo2Phase", "LFO2 Phase", Kind::linear, 0.0, 1.0, 0.001, 0.0, {  } },
    { 62, "lfo2Smooth", "LFO2 Smooth", Kind::linear, 0.0, 1.0, 0.001, 0.08, {  } },
    { 63, "lfo2Bend", "LFO2 Bend", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 64, "lfo2Bias", "LFO2 Bias", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 65, "lfo2Shape", "LFO2 Shape", Kind::choice, 0.0, 3.0, 1.0, 0.0, { "Sine", "Triangle", "Saw", "Stepped" } },
    { 66, "lfo3Rate", "LFO3 Rate", Kind::squareLaw, 0.001, 20.0, 0.0, 0.16, {  } },
    { 67, "lfo3Depth", "LFO3 Depth", Kind::linear, 0.0, 1.0, 0.001, 0.08, {  } },
    { 68, "lfo3Phase", "LFO3 Phase", Kind::linear, 0.0, 1.0, 0.001, 0.0, {  } },
    { 69, "lfo3Smooth", "LFO3 Smooth", Kind::linear, 0.0, 1.0, 0.001, 0.08, {  } },
    { 70, "lfo3Bend", "LFO3 Bend", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 71, "lfo3Bias", "LFO3 Bias", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 72, "lfo3Shape", "LFO3 Shape", Kind::choice, 0.0, 3.0, 1.0, 0.0, { "Sine", "Triangle", "Saw", "Stepped" } },
    { 73, "env2Attack", "ENV2 Attack", Kind::linear, 0.001, 24.0, 0.001, 0.35, {  } },
    { 74, "env2Decay", "ENV2 Decay", Kind::linear, 0.001, 24.0, 0.001, 0.6, {  } },
    { 75, "env2Sustain", "ENV2 Sustain", Kind::linear, 0.0, 1.0, 0.001, 0.72, {  } },
    { 76, "env2Release", "ENV2 Release", Kind::linear, 0.001, 30.0, 0.001, 1.8, {  } },
    { 77, "env3Attack", "ENV3 Attack", Kind::linear, 0.02, 24.0, 0.001, 1.2, {  } },
    { 78, "env3Decay", "ENV3 Decay", Kind::linear, 0.03, 24.0, 0.001, 0.9, {  } },
    { 79, "env3Sustain", "ENV3 Sustain", Kind::linear, 0.0, 1.0, 0.001, 0.66, {  } },
    { 80, "env3Release", "ENV3 Release", Kind::linear, 0.08, 30.0, 0.001, 2.9, {  } },
    { 81, "engine1Mode", "RES1 Mode", Kind::choice, 0.0, 4.0, 1.0, 1.0, { "String", "Modal Table", "Modal", "Body Table", "Hybrid" } },
    { 82, "engine2Mode", "RES2 Mode", Kind::choice, 0.0, 4.0, 1.0, 2.0, { "String", "Modal", "Body Modal", "Modal Table", "Low Modal" } },
    { 83, "engine3Mode", "RES3 Mode", Kind::choice, 0.0, 4.0, 1.0, 1.0, { "Utility", "Body Table", "Bright Utility WT", "Utility Modal", "Hybrid" } },
    { 84, "engine1Mix", "ENG1 Mix", Kind::linear, 0.0, 1.0, 0.001, 0.44, {  } },
    { 85, "engine2Mix", "ENG2 Mix", Kind::linear, 0.0, 1.0, 0.001, 0.34, {  } },
    { 86, "engine3Mix", "ENG3 Mix", Kind::linear, 0.0, 1.0, 0.001, 0.22, {  } },
    { 87, "rnd1Rate", "RND1 Rate", Kind::linear, 0.001, 1.0, 0.001, 0.18, {  } },
    { 88, "rnd2Rate", "RND2 Rate", Kind::linear, 0.001, 1.0, 0.001, 0.1, {  } },
    { 89, "rnd3Rate", "RND3 Rate", Kind::linear, 0.001, 1.0, 0.001, 0.06, {  } },
    { 90, "rnd1Depth", "RND1 Depth", Kind::linear, 0.0, 1.0, 0.001, 0.2, {  } },
    { 91, "rnd2Depth", "RND2 Depth", Kind::linear, 0.0, 1.0, 0.001, 0.14, {  } },
    { 92, "rnd3Depth", "RND3 Depth", Kind::linear, 0.0, 1.0, 0.001, 0.1, {  } },
    { 93, "rnd1Smooth", "RND1 Smooth", Kind::linear, 0.0, 1.0, 0.001, 0.3, {  } },
    { 94, "rnd2Smooth", "RND2 Smooth", Kind::linear, 0.0, 1.0, 0.001, 0.34, {  } },
    { 95, "rnd3Smooth", "RND3 Smooth", Kind::linear, 0.0, 1.0, 0.001, 0.38, {  } },
    { 96, "rnd1Bias", "RND1 Bias", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 97, "rnd2Bias", "RND2 Bias", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 98, "rnd3Bias", "RND3 Bias", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 99, "filter1Mode", "FILT1 Mode", Kind::choice, 0.0, 3.0, 1.0, 3.0, { "Off", "SVF", "Ladder", "Ripple" } },
    { 100, "filter2Mode", "FILT2 Mode", Kind::choice, 0.0, 3.0, 1.0, 1.0, { "Off", "LP12", "BP", "HP" } },
    { 101, "filter3Mode", "FILT3 Mode", Kind::choice, 0.0, 3.0, 1.0, 2.0, { "Off", "Clip", "Ladder Tone", "Allpass" } },
    { 102, "infinite", "Hold", Kind::toggle, 0.0, 0.0, 0.0, 0.0, {  } },
    { 103, "breathe", "Sustain", Kind::toggle, 0.0, 0.0, 0.0, 0.0, {  } },
    { 104, "modulationBypass", "Modulation Bypass", Kind::toggle, 0.0, 0.0, 0.0, 0.0, {  } },
    { 105, "chorus", "Chorus", Kind::toggle, 0.0, 0.0, 0.0, 1.0, {  } },
    { 106, "ensemble", "Ensemble", Kind::toggle, 0.0, 0.0, 0.0, 0.0, {  } },
    { 107, "dimension", "Dimension", Kind::toggle, 0.0, 0.0, 0.0, 0.0, {  } },
    { 108, "reverb", "Reverb", Kind::toggle, 0.0, 0.0, 0.0, 1.0, {  } },
    { 109, "delayEnabled", "Delay Enabled", Kind::toggle, 0.0, 0.0, 0.0, 0.0, {  } },
    { 110, "cpuSaver", "CPU Saver", Kind::toggle, 0.0, 0.0, 0.0, 0.0, {  } },
    { 111, "performanceMode", "Performance Mode", Kind::choice, 0.0, 3.0, 1.0, 1.0, { "Full", "Optimal", "CPU Saver", "Ultra Saver" } },
    { 112, "filterBypass", "Filter Bypass", Kind::toggle, 0.0, 0.0, 0.0, 0.0, {  } },
    { 113, "softClipEnabled", "Soft Clip", Kind::toggle, 0.0, 0.0, 0.0, 1.0, {  } },
    { 114, "pulseWidth", "Pulse / Excite Width", Kind::linear, 0.05, 0.95, 0.001, 0.5, {  } },
    { 115, "pwmEnabled", "PWM Enabled", Kind::toggle, 0.0, 0.0, 0.0, 0.0, {  } },
    { 116, "glideTime", "Glide Time", Kind::linear, 0.0, 0.4, 0.001, 0.0, {  } },
    { 117, "unisonPhaseWidth", "String Phase Width", Kind::linear, 0.0, 1.0, 0.001, 0.42, {  } },
    { 118, "unisonRandomPhaseEnabled", "Unison Random Phase", Kind::toggle, 0.0, 0.0, 0.0, 1.0, {  } },
    { 119, "filterMode", "Filter Mode", Kind::choice, 0.0, 2.0, 1.0, 0.0, { "LP", "BP", "HP" } },
    { 120, "filterModel", "Filter Model", Kind::choice, 0.0, 1.0, 1.0, 0.0, { "SVF", "Ladder" } },
    { 121, "filterSlope", "Filter Slope", Kind::choice, 0.0, 1.0, 1.0, 1.0, { "12 dB", "24 dB" } },
    { 122, "lfo1Target", "LFO1 Legacy Target Mask", Kind::linear, 0.0, 15.0, 1.0, 0.0, {  } },
    { 123, "lfo2Target", "LFO2 Legacy Target Mask", Kind::linear, 0.0, 15.0, 1.0, 0.0, {  } },
    { 124, "matrix1Source", "Matrix 1 Source", Kind::sourceChoice, 0.0, 27.0, 1.0, 1.0, {  } },
    { 125, "matrix1Target", "Matrix 1 Target", Kind::targetChoice, 0.0, 126.0, 1.0, 10.0, {  } },
    { 126, "matrix1Amount", "Matrix 1 Amount", Kind::linear, -1.0, 1.0, 0.001, 0.3, {  } },
    { 127, "matrix2Source", "Matrix 2 Source", Kind::sourceChoice, 0.0, 27.0, 1.0, 2.0, {  } },
    { 128, "matrix2Target", "Matrix 2 Target", Kind::targetChoice, 0.0, 126.0, 1.0, 11.0, {  } },
    { 129, "matrix2Amount", "Matrix 2 Amount", Kind::linear, -1.0, 1.0, 0.001, 0.18, {  } },
    { 130, "matrix3Source", "Matrix 3 Source", Kind::sourceChoice, 0.0, 27.0, 1.0, 3.0, {  } },
    { 131, "matrix3Target", "Matrix 3 Target", Kind::targetChoice, 0.0, 126.0, 1.0, 5.0, {  } },
    { 132, "matrix3Amount", "Matrix 3 Amount", Kind::linear, -1.0, 1.0, 0.001, 0.26, {  } },
    { 133, "matrix4Source", "Matrix 4 Source", Kind::sourceChoice, 0.0, 27.0, 1.0, 4.0, {  } },
    { 134, "matrix4Target", "Matrix 4 Target", Kind::targetChoice, 0.0, 126.0, 1.0, 7.0, {  } },
    { 135, "matrix4Amount", "Matrix 4 Amount", Kind::linear, -1.0, 1.0, 0.001, 0.2, {  } },
    { 136, "matrix5Source", "Matrix 5 Source", Kind::sourceChoice, 0.0, 27.0, 1.0, 5.0, {  } },
    { 137, "matrix5Target", "Matrix 5 Target", Kind::targetChoice, 0.0, 126.0, 1.0, 8.0, {  } },
    { 138, "matrix5Amount", "Matrix 5 Amount", Kind::linear, -1.0, 1.0, 0.001, 0.16, {  } },
    { 139, "matrix6Source", "Matrix 6 Source", Kind::sourceChoice, 0.0, 27.0, 1.0, 6.0, {  } },
    { 140, "matrix6Target", "Matrix 6 Target", Kind::targetChoice, 0.0, 126.0, 1.0, 9.0, {  } },
    { 141, "matrix6Amount", "Matrix 6 Amount", Kind::linear, -1.0, 1.0, 0.001, 0.14, {  } },
    { 142, "matrix7Source", "Matrix 7 Source", Kind::sourceChoice, 0.0, 27.0, 1.0, 7.0, {  } },
    { 143, "matrix7Target", "Matrix 7 Target", Kind::targetChoice, 0.0, 126.0, 1.0, 93.0, {  } },
    { 144, "matrix7Amount", "Matrix 7 Amount", Kind::linear, -1.0, 1.0, 0.001, 0.18, {  } },
    { 145, "matrix8Source", "Matrix 8 Source", Kind::sourceChoice, 0.0, 27.0, 1.0, 8.0, {  } },
    { 146, "matrix8Target", "Matrix 8 Target", Kind::targetChoice, 0.0, 126.0, 1.0, 57.0, {  } },
    { 147, "matrix8Amount", "Matrix 8 Amount", Kind::linear, -1.0, 1.0, 0.001, 0.2, {  } },
    { 148, "matrix9Source", "Matrix 9 Source", Kind::sourceChoice, 0.0, 27.0, 1.0, 9.0, {  } },
    { 149, "matrix9Target", "Matrix 9 Target", Kind::targetChoice, 0.0, 126.0, 1.0, 52.0, {  } },
    { 150, "matrix9Amount", "Matrix 9 Amount", Kind::linear, -1.0, 1.0, 0.001, 0.22, {  } },
    { 151, "matrix10Source", "Matrix 10 Source", Kind::sourceChoice, 0.0, 27.0, 1.0, 10.0, {  } },
    { 152, "matrix10Target", "Matrix 10 Target", Kind::targetChoice, 0.0, 126.0, 1.0, 10.0, {  } },
    { 153, "matrix10Amount", "Matrix 10 Amount", Kind::linear, -1.0, 1.0, 0.001, 0.16, {  } },
    { 154, "matrix11Source", "Matrix 11 Source", Kind::sourceChoice, 0.0, 27.0, 1.0, 11.0, {  } },
    { 155, "matrix11Target", "Matrix 11 Target", Kind::targetChoice, 0.0, 126.0, 1.0, 48.0, {  } },
    { 156, "matrix11Amount", "Matrix 11 Amount", Kind::linear, -1.0, 1.0, 0.001, 0.24, {  } },
    { 157, "matrix12Source", "Matrix 12 Source", Kind::sourceChoice, 0.0, 27.0, 1.0, 12.0, {  } },
    { 158, "matrix12Target", "Matrix 12 Target", Kind::targetChoice, 0.0, 126.0, 1.0, 59.0, {  } },
    { 159, "matrix12Amount", "Matrix 12 Amount", Kind::linear, -1.0, 1.0, 0.001, 0.18, {  } },
    { 160, "auraCharacter", "Resonance Character", Kind::choice, 0.0, 3.0, 1.0, 0.0, { "Octave Body", "Subharmonic Body", "Glass Third", "Metal Fifth" } },
    { 161, "auraAmount", "Resonance Amount", Kind::linear, 0.0, 1.0, 0.001, 0.18, {  } },
    { 162, "auraMorph", "Resonance Shape", Kind::linear, 0.0, 1.0, 0.001, 0.18, {  } },
    { 163, "auraRate", "Resonance Rate", Kind::linear, 0.008, 0.22, 0.001, 0.045, {  } },
    { 164, "harmonicGlowAmount", "Harmonic Glow Amount", Kind::linear, 0.0, 1.0, 0.001, 0.12, {  } },
    { 165, "harmonicTilt", "Harmonic Tilt", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 166, "airTextureAmount", "Air Texture Amount", Kind::linear, 0.0, 1.0, 0.001, 0.14, {  } },
    { 167, "airTextureColor", "Air Texture Color", Kind::linear, 0.0, 1.0, 0.001, 0.44, {  } },
    { 168, "env2Amount", "Filter Env Amount", Kind::linear, 0.0, 1.0, 0.001, 0.22, {  } },
    { 169, "env2Rate", "Filter Env Rate", Kind::linear, 0.0, 1.0, 0.001, 0.26, {  } },
    { 170, "env3Amount", "Resonance Env Amount", Kind::linear, 0.0, 1.0, 0.001, 0.18, {  } },
    { 171, "env3Rate", "Resonance Env Rate", Kind::linear, 0.0, 1.0, 0.001, 0.15, {  } },
    { 172, "internalMotion1", "Internal Motion 1", Kind::linear, 0.0, 1.0, 0.001, 0.14, {  } },
    { 173, "internalMotion2", "Internal Motion 2", Kind::linear, 0.0, 1.0, 0.001, 0.1, {  } },
    { 174, "internalMotion3", "Internal Motion 3", Kind::linear, 0.0, 1.0, 0.001, 0.12, {  } },
    { 175, "slowDriftAmount", "Slow Motion Amount", Kind::linear, 0.0, 1.0, 0.001, 0.1, {  } },
    { 176, "voiceVariation", "String Variation", Kind::linear, 0.0, 1.0, 0.001, 0.12, {  } },
    { 177, "osc1Coarse", "String 1 Coarse", Kind::linear, -24.0, 24.0, 1.0, 0.0, {  } },
    { 178, "reverbType", "Reverb Type", Kind::choice, 0.0, 5.0, 1.0, 2.0, { "Room", "Chamber", "Hall", "Plate", "Cathedral", "Cloud" } },
    { 179, "delayType", "Delay Type", Kind::choice, 0.0, 5.0, 1.0, 0.0, { "Stereo", "Tape", "Ping Pong", "Diffuse", "Dub", "Cloud" } },
    { 180, "ensembleRate", "Ensemble Rate", Kind::linear, 0.01, 1.2, 0.001, 0.11, {  } },
    { 181, "ensembleDepth", "Ensemble Depth", Kind::linear, 0.0, 1.0, 0.001, 0.58, {  } },
    { 182, "ensembleSpread", "Ensemble Spread", Kind::linear, 0.0, 1.0, 0.001, 0.72, {  } },
    { 183, "ensembleMix", "Ensemble Mix", Kind::linear, 0.0, 1.0, 0.001, 0.34, {  } },
    { 184, "dimensionRate", "Dimension Rate", Kind::linear, 0.01, 1.2, 0.001, 0.18, {  } },
    { 185, "dimensionDepth", "Dimension Depth", Kind::linear, 0.0, 1.0, 0.001, 0.44, {  } },
    { 186, "dimensionSpread", "Dimension Spread", Kind::linear, 0.0, 1.0, 0.001, 0.72, {  } },
    { 187, "dimensionTone", "Dimension Tone", Kind::linear, 0.0, 1.0, 0.001, 0.62, {  } },
    { 188, "dimensionMix", "Dimension Mix", Kind::linear, 0.0, 1.0, 0.001, 0.26, {  } },
    { 189, "sparkleColor", "Glass Color", Kind::linear, 0.0, 1.0, 0.001, 0.62, {  } },
    { 190, "sparkleMotion", "Glass Motion", Kind::linear, 0.0, 1.0, 0.001, 0.28, {  } },
    { 191, "sparkleMix", "Glass Mix", Kind::linear, 0.0, 1.0, 0.001, 0.24, {  } },
    { 192, "glowWarmth", "Glow Warmth", Kind::linear, 0.0, 1.0, 0.001, 0.6, {  } },
    { 193, "glowBloom", "Glow Bloom", Kind::linear, 0.0, 1.0, 0.001, 0.38, {  } },
    { 194, "glowMix", "Glow Mix", Kind::linear, 0.0, 1.0, 0.001, 0.24, {  } },
    { 195, "sparkleGlowEnabled", "Glass & Glow Enabled", Kind::toggle, 0.0, 0.0, 0.0, 1.0, {  } },
    { 196, "halmoExciterContact", "Exciter Contact", Kind::linear, 0.0, 1.0, 0.001, 0.35, {  } },
    { 197, "halmoExciterHardness", "Exciter Hardness", Kind::linear, 0.0, 1.0, 0.001, 0.45, {  } },
    { 198, "halmoExciterClick", "Exciter Click", Kind::linear, 0.0, 1.0, 0.001, 0.18, {  } },
    { 199, "halmoExciterFriction", "Exciter Friction", Kind::linear, 0.0, 1.0, 0.001, 0.2, {  } },
    { 200, "halmoExciterTone", "Exciter Tone", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 201, "halmoExciterBlur", "Exciter Blur", Kind::linear, 0.0, 1.0, 0.001, 0.35, {  } },
    { 202, "halmoExciterThump", "Exciter Thump", Kind::linear, 0.0, 1.0, 0.001, 0.22, {  } },
    { 203, "halmoExciterBodySend", "Exciter Body Send", Kind::linear, 0.0, 1.0, 0.001, 0.3, {  } },
    { 204, "halmoExciterMaterialVariant", "Exciter Material Variant", Kind::linear, 0.0, 1.0, 0.001, 0.33, {  } },
    { 205, "halmoExciterEnergy", "Exciter Energy", Kind::linear, 0.0, 1.0, 0.001, 0.55, {  } },
    { 206, "halmoExciterVelocity", "Exciter Velocity", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 207, "halmoExciterHumanize", "Exciter Humanize", Kind::linear, 0.0, 1.0, 0.001, 0.14, {  } },
    { 208, "halmoExciterMass", "Exciter Mass", Kind::linear, 0.0, 1.0, 0.001, 0.36, {  } },
    { 209, "halmoExciterKnock", "Exciter Knock", Kind::linear, 0.0, 1.0, 0.001, 0.22, {  } },
    { 210, "halmoExciterScrape", "Exciter Scrape", Kind::linear, 0.0, 1.0, 0.001, 0.18, {  } },
    { 211, "halmoExciterBow", "Exciter Bow", Kind::linear, 0.0, 1.0, 0.001, 0.18, {  } },
    { 212, "halmoExciterPressure", "Exciter Pressure", Kind::linear, 0.0, 1.0, 0.001, 0.34, {  } },
    { 213, "halmoExciterGrain", "Exciter Grain", Kind::linear, 0.0, 1.0, 0.001, 0.16, {  } },
    { 214, "halmoExciterBridge", "Exciter Bridge", Kind::linear, 0.0, 1.0, 0.001, 0.32, {  } },
    { 215, "halmoExciterDamping", "Exciter Damping", Kind::linear, 0.0, 1.0, 0.001, 0.28, {  } },
    { 216, "halmoBodyModalQ", "Body Modal Q", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 217, "halmoBodyBloom", "Body Bloom", Kind::linear, 0.0, 1.0, 0.001, 0.42, {  } },
    { 218, "halmoBodyCavity", "Body Cavity", Kind::linear, 0.0, 1.0, 0.001, 0.3, {  } },
    { 219, "halmoBodyShimmer", "Body Shimmer", Kind::linear, 0.0, 1.0, 0.001, 0.28, {  } },
    { 220, "halmoBodyWood", "Body Wood", Kind::linear, 0.0, 1.0, 0.001, 0.35, {  } },
    { 221, "halmoBodyGlass", "Body Glass", Kind::linear, 0.0, 1.0, 0.001, 0.25, {  } },
    { 222, "halmoBodyMetal", "Body Metal", Kind::linear, 0.0, 1.0, 0.001, 0.25, {  } },
    { 223, "halmoBodyDark", "Body Dark", Kind::linear, 0.0, 1.0, 0.001, 0.2, {  } },
    { 224, "halmoBodyVariant", "Body Variant", Kind::linear, 0.0, 1.0, 0.001, 0.33, {  } },
    { 225, "halmoBodySize", "Body Size", Kind::linear, 0.0, 1.0, 0.001, 0.5, {  } },
    { 226, "halmoBodyThickness", "Body Thickness", Kind::linear, 0.0, 1.0, 0.001, 0.44, {  } },
    { 227, "halmoBodyDensity", "Body Density", Kind::linear, 0.0, 1.0, 0.001, 0.48, {  } },
    { 228, "halmoBodyResonance", "Body Resonance", Kind::linear, 0.0, 1.0, 0.001, 0.52, {  } },
    { 229, "halmoBodyDecay", "Body Decay", Kind::linear, 0.0, 1.0, 0.001, 0.46, {  } },
    { 230, "halmoBodySpread", "Body Spread", Kind::linear, 0.0, 1.0, 0.001, 0.36, {  } },
    { 231, "halmoBodyDamping", "Body Damping", Kind::linear, 0.0, 1.0, 0.001, 0.32, {  } },
    { 232, "halmoBodyKnock", "Body Knock", Kind::linear, 0.0, 1.0, 0.001, 0.22, {  } },
    { 233, "halmoBodyAir", "Body Air", Kind::linear, 0.0, 1.0, 0.001, 0.3, {  } },
    { 234, "halmoBodyWarp", "Body Warp", Kind::linear, 0.0, 1.0, 0.001, 0.18, {  } },
    { 235, "halmoBodyDrive", "Body Drive", Kind::linear, 0.0, 1.0, 0.001, 0.2, {  } },
    { 236, "halmoStringDamping", "String Damping", Kind::linear, 0.0, 1.0, 0.001, 0.34, {  } },
    { 237, "halmoStringStiffness", "String Stiffness", Kind::linear, 0.0, 1.0, 0.001, 0.36, {  } },
    { 238, "halmoStringSympathetic", "String Sympathetic", Kind::linear, 0.0, 1.0, 0.001, 0.3, {  } },
    { 239, "halmoStringBodySend", "String Body Send", Kind::linear, 0.0, 1.0, 0.001, 0.35, {  } },
    { 240, "halmoStringDual", "String Dual", Kind::linear, 0.0, 1.0, 0.001, 0.25, {  } },
    { 241, "halmoStringHarmonic", "String Harmonic", Kind::linear, 0.0, 1.0, 0.001, 0.3, {  } },
    { 242, "halmoStringBow", "String Bow", Kind::linear, 0.0, 1.0, 0.001, 0.18, {  } },
    { 243, "halmoStringOvertone", "String Overtone", Kind::linear, 0.0, 1.0, 0.001, 0.3, {  } },

    };
    // Returned by reference to the static, so callers never copy the table.
    return table;
}

// Builds the item list a choice parameter must hold, in order, since StringArray equality compares
// position by position.
juce::StringArray itemsOf (const ExpectedParameter& row)
{
    juce::StringArray items;
    // Source rows leave items empty; the names come from the shared vocabulary. A source parameter
    // therefore matches only if it lists exactly those names in that order.
    if (row.kind == Kind::sourceChoice)
        for (const auto* name : expected::sourceNames)
            items.add (name);
    else if (row.kind == Kind::targetChoice)
        for (const auto& target : expected::targets)
            items.add (target.displayName);
    else
        for (const auto* item : row.items)
            items.add (item);
    return items;
}

// Checks the range, default and snapping of a float parameter. Only linear rows get the step and
// grid checks; square-law rows are only required to report no interval.
void expectFloatParameter (const ExpectedParameter& row, juce::AudioParameterFloat& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    EXPECT_FLOAT_EQ (range.start, static_cast<float> (row.minimum));
    EXPECT_FLOAT_EQ (range.end, static_cast<float> (row.maximum));
    // A skew of 1 and no symmetric skew mean any nonlinearity must come from the range's own
    // mapping functions, as with the square-law rates, and not from JUCE's skew.
    EXPECT_FLOAT_EQ (range.skew, 1.0f);
    EXPECT_FALSE (range.symmetricSkew);

    // The default as the parameter reports it, in its own range.
    const auto defaultValue = range.convertFrom0to1 (static_cast<juce::AudioProcessorParameter&> (parameter).getDefaultValue());
    // The tolerance is relative, with a floor of 1e-6. For noiseFilterCutoff, with a default of
    // 9000, it allows 0.009; for a default of 0.006 it stays 1e-6.
    EXPECT_NEAR (defaultValue, row.defaultValue, 1.0e-6 * juce::jmax (1.0, std::abs (row.defaultValue)));

    if (row.kind == Kind::linear)
    {
        // The interval must equal the designed step, so a change of grid in the layout shows up
        // here.
        EXPECT_FLOAT_EQ (range.interval, static_cast<float> (row.step));
        // A value between two steps lands on the nearer one, and the ends hold.
        const auto between = static_cast<float> (row.minimum + row.step * 2.4);
        EXPECT_NEAR (range.snapToLegalValue (between), row.minimum + row.step * 2, row.step * 1.0e-3);
        // Ten steps past either end must clamp to that end, not land on an extra grid point.
        EXPECT_FLOAT_EQ (range.snapToLegalValue (static_cast<float> (row.maximum + 10 * row.step)), static_cast<float> (row.maximum));
        EXPECT_FLOAT_EQ (range.snapToLegalValue (static_cast<float> (row.minimum - 10 * row.step)), static_cast<float> (row.minimum));
        // The midpoint of the range mapping to 0.5 confirms a linear mapping. For example,
        // osc2Coarse over -24..24 maps 0 to 0.5.
        EXPECT_NEAR (range.convertTo0to1 (static_cast<float> ((row.minimum + row.maximum) / 2)), 0.5, 1.0e-6);
    }
    else
    {
        // Square-law rows must report no interval. With interval 0, JUCE's range snaps only
        // through a custom snapping function, which the square-law test exercises on its own.
        EXPECT_EQ (range.interval, 0.0f);
    }
}
} // namespace

// Compares every parameter with the table row at the same position. The order matters as much as
// the values.
TEST (ParameterLayout, EveryParameterIsTheDesignedOneInOrder)
{
    QuoraneHalmoAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    const auto& table = expectedLayout();
    // Both counts are asserted first, so an added or missing parameter stops the test before 243
    // row checks report shifted mismatches.
    ASSERT_EQ (table.size(), 243u);
    ASSERT_EQ (parameters.size(), 243);

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& row = table[i];
        ASSERT_EQ (row.position, static_cast<int> (i + 1));
        SCOPED_TRACE (juce::String (row.position) + " " + row.id);

        // Each parameter must be a RangedAudioParameter. ASSERT stops this row's checks if the
        // cast yields null, since every later check uses the pointer.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[static_cast<int> (i)]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), row.id);
        // The tree's lookup by ID must return this very object, so the ID is registered in the
        // value tree and not only in the processor's list.
        EXPECT_EQ (processor.parameters.getParameter (row.id), parameter);
        // 100 characters is longer than any name in the table, so the comparison sees each full
        // name.
        EXPECT_EQ (parameter->getName (100), row.name);
        // Every parameter must carry version hint 0, the same as the other fixed properties
        // checked below.
        EXPECT_EQ (parameter->getVersionHint(), 0);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_FALSE (parameter->isOrientationInverted());

        // The row's kind chooses which concrete class the parameter must cast to. A float row that
        // turns out to be a choice, or the reverse, fails the ASSERT in its case.
        switch (row.kind)
        {
            case Kind::linear:
            case Kind::squareLaw:
            {
                auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (parameter);
                ASSERT_NE (floatParameter, nullptr);
                expectFloatParameter (row, *floatParameter);
                break;
            }

            // All three choice kinds are checked the same way; only the expected item list
            // differs, through itemsOf.
            case Kind::choice:
            case Kind::sourceChoice:
            case Kind::targetChoice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter);
                ASSERT_NE (choice, nullptr);
                EXPECT_EQ (choice->choices, itemsOf (row));
                // The item count ties to the row's maximum. morphMode's seven body types give a
                // maximum of 6, and the source rows' maximum of 27 means 28 source names.
                EXPECT_EQ (static_cast<double> (choice->choices.size() - 1), row.maximum);
                // The normalised default is mapped to an item index and rounded. For example,
                // performanceMode must default to index 1, which is Optimal in its list.
                EXPECT_EQ (juce::roundToInt (choice->convertFrom0to1 (parameter->getDefaultValue())), static_cast<int> (row.defaultValue));
                break;
            }

            case Kind::toggle:
            {
                auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameter);
                ASSERT_NE (toggle, nullptr);
                // A bool's normalised default is already 0 or 1. The chorus and reverb rows, for
                // example, expect 1.
                EXPECT_EQ (parameter->getDefaultValue(), static_cast<float> (row.defaultValue));
                break;
            }
        }
    }
}

// The state's root type is the element name that saved blocks carry. The host-state tests in this
// document expect a root with another name, such as OtherSynthState, to change nothing, so
// renaming it would cut off existing saves.
TEST (ParameterLayout, TreeHasItsStateTypeAndNoUndoManager)
{
    QuoraneHalmoAudioProcessor processor;
    EXPECT_EQ (processor.parameters.state.getType().toString(), "QuoraneHalmoFreeParameters");
    // No undo manager is attached, so parameter changes made through the tree are not recorded for
    // undo.
    EXPECT_EQ (processor.parameters.undoManager, nullptr);
}

// The rate map is value = 0.001 + 19.999 * p squared. Snapping uses a four-decimal grid clamped to
// 0.001..20, independent of the mapping.
TEST (ParameterLayout, SquareLawRatesMapAndSnapOnTheirOwnGrid)
{
    QuoraneHalmoAudioProcessor processor;

    // All three LFO rates must share the same range and grid.
    for (const auto* id : { "lfo1Rate", "lfo2Rate", "lfo3Rate" })
    {
        SCOPED_TRACE (id);
        const auto* rate = processor.parameters.getParameter (id);
        ASSERT_NE (rate, nullptr);
        const auto& range = rate->getNormalisableRange();

        EXPECT_FLOAT_EQ (range.convertFrom0to1 (0.0f), 0.001f);
        // p = 0.5 gives 0.001 + 19.999 * 0.25 = 5.00075, well below the linear midpoint of about
        // 10. That shows the squared curve.
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), 5.00075, 1.0e-5);
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (1.0f), 20.0f);
        // The inverse is sqrt((0.08 - 0.001) / 19.999), which is about 0.0628506. The same figure
        // is the normalised default checked for lfo1Rate at the end.
        EXPECT_NEAR (range.convertTo0to1 (0.08f), 0.0628506, 1.0e-6);
        // A round trip through both conversions must give back the same normalised value, so the
        // two functions are true inverses.
        EXPECT_FLOAT_EQ (range.convertTo0to1 (range.convertFrom0to1 (0.3f)), 0.3f);

        // Exact equality shows these values land on a 0.0001 grid. For example, 1.23456 becomes
        // 1.2346, while 0.08004 becomes 0.08.
        EXPECT_EQ (range.snapToLegalValue (0.08004f), 0.08f);
        EXPECT_EQ (range.snapToLegalValue (1.23456f), 1.2346f);
        // Values under the minimum, including negative ones, clamp to 0.001 rather than to the
        // nearest grid point at 0.
        EXPECT_EQ (range.snapToLegalValue (0.00005f), 0.001f);
        // Values over the top clamp to 20.
        EXPECT_EQ (range.snapToLegalValue (25.0f), 20.0f);
        EXPECT_EQ (range.snapToLegalValue (-1.0f), 0.001f);
    }

    EXPECT_NEAR (processor.parameters.getParameter ("lfo1Rate")->getDefaultValue(), 0.0628506, 1.0e-6);
}

// The output level maps to gain through outputLevelToGain, and its default must be the exact unity
// level rather than the nearest thousandth.
TEST (ParameterLayout, OutputDefaultIsUnityGainOnTheThousandthGrid)
{
    QuoraneHalmoAudioProcessor processor;
    auto* output = processor.parameters.getParameter ("output");
    ASSERT_NE (output, nullptr);

    // Checked with exact equality. Both the normalised default and the raw stored value must equal
    // outputUnityLevel.
    EXPECT_EQ (output->getDefaultValue(), outputUnityLevel);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("output")->load(), outputUnityLevel);
    // The unity level gives a gain of exactly 1. The two ends below fix the bottom and top gains
    // of the curve.
    EXPECT_EQ (outputLevelToGain (outputUnityLevel), 1.0f);
    EXPECT_NEAR (outputLevelToGain (0.0f), 0.0630957, 1.0e-7);
    EXPECT_NEAR (outputLevelToGain (1.0f), 2.8183829, 1.0e-6);
    // The text shows three decimals, so the unity level displays as 0.727 even though its value
    // lies between grid points.
    EXPECT_EQ (output->getText (output->getDefaultValue(), 100), "0.727");

    // Apart from the unity level, snapping is exactly that of a plain 0.001-step range.
    const juce::NormalisableRange<float> stepped (0.0f, 1.0f, 0.001f);
    const auto& range = output->getNormalisableRange();
    for (float v : { 0.0f, 0.0004f, 0.0005f, 0.3333f, 0.7272f, 0.72727f, 0.7273f, 0.72728f, 0.9996f, 1.0f, 1.5f, -0.2f })
        EXPECT_EQ (range.snapToLegalValue (v), stepped.snapToLegalValue (v)) << v;

    // A host that sets the default's normalised value gets unity gain back.
    output->setValueNotifyingHost (0.2f);
    output->setValueNotifyingHost (output->getDefaultValue());
    // After the host sends the default's normalised value, the stored value must be
    // outputUnityLevel itself, not 0.727 as a plain snap would give.
    EXPECT_EQ (processor.parameters.getRawParameterValue ("output")->load(), outputUnityLevel);
}
} // namespace parameterlayouttests
} // namespace
