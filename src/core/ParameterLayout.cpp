/*
 * Builds the full set of host parameters. createParameterLayout pushes each parameter, in a fixed
 * order, into one list through small helpers that build the id and the range, then hands the whole
 * list to the value-tree layout, so the list order becomes the processor's parameter order. Most
 * parameters are linear stepped floats. The LFO rates use a square-law range with its own grid
 * snap, and the output level uses a range whose snap leaves the unity level untouched so the
 * default gain stays exactly 1. The matrix route defaults come from a default-constructed
 * PresetRecord, so the routes' parameter defaults and the default sound agree.
 */
#include "core/PluginProcessor.h"

#include "core/OutputLevel.h"
#include "engine/sound/ModulationVocabulary.h"

#include <cmath>

namespace
{
using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

// Every parameter id is built with this one version hint through makeId, so all parameters carry
// the same value.
constexpr int parameterVersionHint = 0;

juce::ParameterID makeId (const char* id) { return { id, parameterVersionHint }; }

// Linear range from minimum to maximum on a grid of `step`. For example, "tone" is 0 .. 1 on a
// 0.001 grid with a default of 0.5, and any value the range snaps lands on a multiple of 0.001.
void addFloatParameter (ParameterList& list, const char* id, const juce::String& name, float minimum, float maximum, float step, float defaultValue)
{
    list.push_back (std::make_unique<juce::AudioParameterFloat> (makeId (id), name, juce::NormalisableRange<float> (minimum, maximum, step), defaultValue));
}

// The LFO rates: the lower half of the control covers 0.001 to about 5 Hz, and every rate sits on
// a 0.0001 Hz grid.
juce::NormalisableRange<float> makeSquareLawRateRange()
{
    // The same bounds that previewSources clamps an LFO rate to, so the preview and the parameter
    // agree on the range.
    constexpr float lowest = 0.001f;
    constexpr float highest = 20.0f;
    constexpr double grid = 0.0001;

    // Normalised to rate is x squared over the span. At x = 0.5 this gives 0.001 + 19.999 * 0.25 =
    // 5.00075 Hz, which is why the lower half of the control covers roughly 0.001 to 5 Hz and the
    // upper half 5 to 20 Hz.
    return { lowest,
             highest,
             [] (float start, float end, float normalised)
             {
                 // Clamping first keeps a host value slightly outside 0 .. 1 from squaring into a
                 // rate above 20 Hz.
                 const float x = juce::jlimit (0.0f, 1.0f, normalised);
                 return start + (end - start) * x * x;
             },
             [] (float start, float end, float value)
             {
                 // The inverse, the square root of the rate's share of the span, so 5.00075 Hz
                 // maps back to 0.5. The rate is clamped before the subtraction so the square root
                 // never sees a negative number.
                 return std::sqrt ((juce::jlimit (start, end, value) - start) / (end - start));
             },
             [] (float start, float end, float value)
             {
                 // In double, so that a snapped rate is the float nearest to its grid point.
                 const double onGrid = std::round (static_cast<double> (juce::jlimit (start, end, value)) / grid) * grid;
                 // The final clamp holds the snapped rate inside 0.001 .. 20, and 0.001 itself is
                 // a grid point (10 steps). For example, 0.08 becomes 800 * 0.0001 in double, then
                 // the float nearest to 0.08.
                 return juce::jlimit (start, end, static_cast<float> (onGrid));
             } };
}

// Used for the three LFO rates, whose defaults (0.08, 0.1, 0.16) equal the fallbacks
// previewSources uses when a rate is missing from the tree.
void addSquareLawFloatParameter (ParameterList& list, const char* id, const juce::String& name, float defaultValue)
{
    list.push_back (std::make_unique<juce::AudioParameterFloat> (makeId (id), name, makeSquareLawRateRange(), defaultValue));
}

// A plain 0 .. 1 range on the 0.001 grid, except that the unity level stays as it is. JUCE snaps
// defaults and host values to the grid, which would turn 8/11 into 0.727 and the default gain
// into 0.99896 (shown as "-0.0 dB").
juce::NormalisableRange<float> makeOutputLevelRange()
{
    // The grid for every output level except the unity level.
    constexpr float step = 0.001f;

    // A plain linear mapping in both directions. The inverse clamps to 0 .. 1 so a value outside
    // the range still yields a legal normalised position.
    juce::NormalisableRange<float> range {
        0.0f,
        1.0f,
        [] (float start, float end, float normalised) { return start + (end - start) * juce::jlimit (0.0f, 1.0f, normalised); },
        [] (float start, float end, float value) { return juce::jlimit (0.0f, 1.0f, (value - start) / (end - start)); },
        [] (float start, float end, float value)
        {
            // Exact float equality: only the one value outputUnityLevel escapes the grid. A value
            // that merely lies near it, such as 0.7273, is still snapped.
            if (value == outputUnityLevel)
                return value;

            // JUCE's own grid snap, so every other value lands where a stepped range puts it.
            const float snapped = start + step * std::floor ((value - start) / step + 0.5f);
            // For example, 0.7276 gives floor(727.6 + 0.5) = 728 steps, so 0.728. The clamp keeps
            // the result within 0 .. 1 when rounding at an end would step past it.
            return juce::jlimit (start, end, snapped);
        }
    };

    // The snap function above takes precedence over the interval; the interval still gives
    // the step its three-decimal value text.
    range.interval = step;
    // The caller gets this range with both the custom snap and the interval set.
    return range;
}

void addOutputLevelParameter (ParameterList& list)
{
    // The default is outputUnityLevel (8/11), which outputLevelToGain turns into 0 dB, so a fresh
    // instance plays at exactly unity and the callback skips applying the gain.
    list.push_back (std::make_unique<juce::AudioParameterFloat> (makeId ("output"), "Output", makeOutputLevelRange(), outputUnityLevel));
}

// defaultIndex is a zero-based position in `items`. For example, 3 in the body-type list selects
// "Hybrid".
void addChoiceParameter (ParameterList& list, const char* id, const juce::String& name, const juce::StringArray& items, int defaultIndex)
{
    list.push_back (std::make_unique<juce::AudioParameterChoice> (makeId (id), name, items, defaultIndex));
}

void addBoolParameter (ParameterList& list, const char* id, const juce::String& name, bool defaultValue)
{
    list.push_back (std::make_unique<juce::AudioParameterBool> (makeId (id), name, defaultValue));
}

// Creates the matrix source and target choices the same way as any other choice parameter.
void addMatrixChoiceParameter (ParameterList& list, const char* id, const juce::String& name, const juce::StringArray& items, int defaultIndex)
{
    addChoiceParameter (list, id, name, items, defaultIndex);
}

// Adds three parameters per route: source, target and amount, in that order for each route.
void addMatrixRouteParameters (ParameterList& list)
{
    // The default sound's routes are the routes' parameter defaults.
    const PresetRecord defaultSound;

    // Both name lists are fetched once and shared by every route. A route's choice index is its
    // position in these lists, and getMatrixTargetId and the preview's source array use the same
    // indices.
    const auto sourceNames = getMatrixSourceNames();
    const auto targetNames = getMatrixTargetNames();

    for (int route = 0; route < numMatrixRoutes; ++route)
    {
        // The ids come from getMatrixRouteIds, the same table getModulatedDisplayOffset reads, so
        // the preview finds exactly these parameters.
        const auto& ids = getMatrixRouteIds (route);
        // Labels are numbered from 1, so route 0 is shown as "Matrix 1 Source", "Matrix 1 Target"
        // and "Matrix 1 Amount".
        const juce::String label = "Matrix " + juce::String (route + 1);
        const auto index = static_cast<size_t> (route);

        // Each route's default source is its route number plus one: route 0 defaults to source 1,
        // route 1 to source 2, and so on. Index 0 is the source the preview treats as no source.
        addMatrixChoiceParameter (list, ids.source, label + " Source", sourceNames, route + 1);
        // The default target is taken from the default sound. A route whose default target is 0
        // contributes nothing to the preview until a target is chosen.
        addMatrixChoiceParameter (list, ids.target, label + " Target", targetNames, defaultSound.routeTargets[index]);
        // The amount is bipolar from -1 to 1 on a 0.001 grid. The preview ignores any amount whose
        // magnitude is at most 0.0005.
        addFloatParameter (list, ids.amount, label + " Amount", -1.0f, 1.0f, 0.001f, defaultSound.routeAmounts[index]);
    }
}
} // namespace

// Adds the parameters one by one. Their order here is the order in which the processor holds them,
// so new parameters go at the end, as osc1Coarse does after the older groups.
juce::AudioProcessorValueTreeState::ParameterLayout QuoraneHalmoAudioProcessor::createParameterLayout()
{
    // Shared item lists. A choice's stored index is a position in its list, so reordering or
    // inserting items changes what saved indices mean.
    const juce::StringArray stringWaves { "Modal", "Square", "Tri", "Saw", "Pulse" };
    const juce::StringArray lfoShapes { "Sine", "Triangle", "Saw", "Stepped" };

    ParameterList list;

    // These nine macros, together with sparkleAmount and glowAmount, are the ids previewSources
    // reads as matrix sources 17 to 27, each mapped from 0 .. 1 to -1 .. 1.
    addFloatParameter (list, "aether", "Exciter Type", 0.0f, 1.0f, 0.001f, 0.35f);
    addFloatParameter (list, "drift", "Resonance Drift", 0.0f, 1.0f, 0.001f, 0.25f);
    addFloatParameter (list, "tone", "Tone", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "motion", "Motion", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "depth", "Body", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "width", "Width", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "space", "Space", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "air", "Air / Glass", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "warmth", "Wood Warmth", 0.0f, 1.0f, 0.001f, 0.5f);
    // The default index 3 selects "Hybrid".
    addChoiceParameter (list, "morphMode", "Body Type", { "Wood", "Glass", "Metal", "Hybrid", "Hollow", "Dark Body", "Crystal" }, 3);

    // Placed between the macros and the effect amounts, as one parameter with its own range.
    addOutputLevelParameter (list);

    addFloatParameter (list, "chorusAmount", "Chorus Amount", 0.0f, 1.0f, 0.001f, 0.64f);
    addFloatParameter (list, "ensembleAmount", "Ensemble Amount", 0.0f, 1.0f, 0.001f, 0.0f);
    addFloatParameter (list, "dimensionAmount", "Dimension Amount", 0.0f, 1.0f, 0.001f, 0.0f);
    addFloatParameter (list, "reverbAmount", "Reverb Amount", 0.0f, 1.0f, 0.001f, 0.68f);
    addFloatParameter (list, "sparkleAmount", "Glass Amount", 0.0f, 1.0f, 0.001f, 0.22f);
    addFloatParameter (list, "glowAmount", "Glow Amount", 0.0f, 1.0f, 0.001f, 0.28f);

    // String 1 defaults to "Modal" (index 0) and string 2 to "Tri" (index 2) from the shared wave
    // list.
    addChoiceParameter (list, "waveType", "String 1 Wave", stringWaves, 0);
    addChoiceParameter (list, "osc2WaveType", "String 2 Wave", stringWaves, 2);
    // A step of 1 keeps the coarse offset on whole numbers from -24 to 24.
    addFloatParameter (list, "osc2Coarse", "String 2 Coarse", -24.0f, 24.0f, 1.0f, 0.0f);
    addFloatParameter (list, "osc1Fine", "String 1 Fine", -12.0f, 12.0f, 0.01f, 0.0f);
    addFloatParameter (list, "osc2Fine", "String 2 Fine", -12.0f, 12.0f, 0.01f, 0.0f);
    addFloatParameter (list, "oscMix", "String Mix", 0.0f, 1.0f, 0.001f, 0.52f);

    addFloatParameter (list, "gain", "Core Gain", 0.0f, 1.5f, 0.001f, 1.0f);
    // The two noise mixes use a 0.0001 grid, ten times finer than most controls, so small default
    // levels like 0.02 and 0.04 can be set precisely.
    addFloatParameter (list, "whiteNoiseMix", "White Mix", 0.0f, 1.0f, 0.0001f, 0.02f);
    addFloatParameter (list, "pinkNoiseMix", "Pink Mix", 0.0f, 1.0f, 0.0001f, 0.04f);
    addFloatParameter (list, "noiseColor", "Noise Material", 0.0f, 1.0f, 0.001f, 0.5f);
    // Linear in hertz on a 1 Hz grid, so each step near 20 Hz is the same size as each step near
    // 20 kHz.
    addFloatParameter (list, "noiseFilterCutoff", "Noise Damping", 20.0f, 20000.0f, 1.0f, 9000.0f);

    // A float stepped by 1, so the voice count is always a whole number from 1 to 16.
    addFloatParameter (list, "unisonVoices", "Unison Voices", 1.0f, 16.0f, 1.0f, 4.0f);
    addFloatParameter (list, "unisonSpread", "String Spread", 0.0f, 34.0f, 0.01f, 14.0f);

    // Times have a floor above zero (0.001 for attack and decay, 0.01 for release), so none of
    // these stages can be set to zero length.
    addFloatParameter (list, "attack", "Amp Attack", 0.001f, 12.0f, 0.001f, 0.006f);
    addFloatParameter (list, "decay", "Amp Decay", 0.001f, 12.0f, 0.001f, 0.38f);
    addFloatParameter (list, "sustain", "Amp Sustain", 0.0f, 1.0f, 0.001f, 0.16f);
    addFloatParameter (list, "release", "Amp Release", 0.01f, 20.0f, 0.001f, 0.72f);

    addFloatParameter (list, "velocityToAmp", "Vel->Amp", 0.0f, 1.0f, 0.001f, 0.0f);
    addFloatParameter (list, "velocityToFilter", "Vel->Filter", 0.0f, 1.0f, 0.001f, 0.0f);

    // Linear 20 .. 20000 on a 1 Hz grid with a default of 3200.
    addFloatParameter (list, "cutoff", "Filter Cutoff", 20.0f, 20000.0f, 1.0f, 3200.0f);
    addFloatParameter (list, "resonance", "Body Resonance", 0.01f, 2.0f, 0.001f, 0.16f);
    addFloatParameter (list, "filterEnvAmount", "Filter Env Amount", 0.0f, 1.0f, 0.001f, 0.12f);
    addFloatParameter (list, "filterDrive", "Filter Drive", 0.0f, 5.0f, 0.001f, 0.24f);
    addFloatParameter (list, "filterKeyTrack", "Filter Keytrack", 0.0f, 1.0f, 0.001f, 0.25f);

    addFloatParameter (list, "delayTime", "Delay Time", 0.02f, 1.2f, 0.001f, 0.46f);
    addFloatParameter (list, "delayFeedback", "Delay Feedback", 0.0f, 0.9f, 0.001f, 0.28f);
    addFloatParameter (list, "delayMix", "Delay Mix", 0.0f, 0.7f, 0.001f, 0.12f);

    addFloatParameter (list, "chorusRate", "Chorus Rate", 0.01f, 1.2f, 0.001f, 0.16f);
    addFloatParameter (list, "chorusDepth", "Chorus Depth", 0.0f, 1.0f, 0.001f, 0.44f);
    addFloatParameter (list, "chorusMix", "Chorus Mix", 0.0f, 1.0f, 0.001f, 0.26f);

    addFloatParameter (list, "reverbSize", "Reverb Size", 0.0f, 1.0f, 0.001f, 0.78f);
    addFloatParameter (list, "reverbDamp", "Reverb Damp", 0.0f, 1.0f, 0.001f, 0.48f);
    addFloatParameter (list, "reverbMix", "Reverb Mix", 0.0f, 1.0f, 0.001f, 0.32f);

    // The first of the three LFO blocks. Each has a square-law rate, depth, phase, smoothing,
    // bend, bias and a four-item shape choice.
    addSquareLawFloatParameter (list, "lfo1Rate", "LFO1 Rate", 0.08f);
    addFloatParameter (list, "lfo1Depth", "LFO1 Depth", 0.0f, 1.0f, 0.001f, 0.1f);
    addFloatParameter (list, "lfo1Phase", "LFO1 Phase", 0.0f, 1.0f, 0.001f, 0.0f);
    addFloatParameter (list, "lfo1Smooth", "LFO1 Smooth", 0.0f, 1.0f, 0.001f, 0.08f);
    addFloatParameter (list, "lfo1Bend", "LFO1 Bend", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "lfo1Bias", "LFO1 Bias", 0.0f, 1.0f, 0.001f, 0.5f);
    // The shape index is what previewSources passes to engine::lfoShape, so the order Sine,
    // Triangle, Saw, Stepped has to match it.
    addChoiceParameter (list, "lfo1Shape", "LFO1 Shape", lfoShapes, 0);

    // Only LFO2 has an enable switch, and it is off by default.
    addBoolParameter (list, "lfo2Enabled", "LFO2 Enabled", false);
    addSquareLawFloatParameter (list, "lfo2Rate", "LFO2 Rate", 0.1f);
    addFloatParameter (list, "lfo2Depth", "LFO2 Depth", 0.0f, 1.0f, 0.001f, 0.03f);
    addFloatParameter (list, "lfo2Phase", "LFO2 Phase", 0.0f, 1.0f, 0.001f, 0.0f);
    addFloatParameter (list, "lfo2Smooth", "LFO2 Smooth", 0.0f, 1.0f, 0.001f, 0.08f);
    addFloatParameter (list, "lfo2Bend", "LFO2 Bend", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "lfo2Bias", "LFO2 Bias", 0.0f, 1.0f, 0.001f, 0.5f);
    addChoiceParameter (list, "lfo2Shape", "LFO2 Shape", lfoShapes, 0);

    addSquareLawFloatParameter (list, "lfo3Rate", "LFO3 Rate", 0.16f);
    addFloatParameter (list, "lfo3Depth", "LFO3 Depth", 0.0f, 1.0f, 0.001f, 0.08f);
    addFloatParameter (list, "lfo3Phase", "LFO3 Phase", 0.0f, 1.0f, 0.001f, 0.0f);
    addFloatParameter (list, "lfo3Smooth", "LFO3 Smooth", 0.0f, 1.0f, 0.001f, 0.08f);
    addFloatParameter (list, "lfo3Bend", "LFO3 Bend", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "lfo3Bias", "LFO3 Bias", 0.0f, 1.0f, 0.001f, 0.5f);
    addChoiceParameter (list, "lfo3Shape", "LFO3 Shape", lfoShapes, 0);

    addFloatParameter (list, "env2Attack", "ENV2 Attack", 0.001f, 24.0f, 0.001f, 0.35f);
    addFloatParameter (list, "env2Decay", "ENV2 Decay", 0.001f, 24.0f, 0.001f, 0.6f);
    addFloatParameter (list, "env2Sustain", "ENV2 Sustain", 0.0f, 1.0f, 0.001f, 0.72f);
    addFloatParameter (list, "env2Release", "ENV2 Release", 0.001f, 30.0f, 0.001f, 1.8f);
    addFloatParameter (list, "env3Attack", "ENV3 Attack", 0.02f, 24.0f, 0.001f, 1.2f);
    addFloatParameter (list, "env3Decay", "ENV3 Decay", 0.03f, 24.0f, 0.001f, 0.9f);
    addFloatParameter (list, "env3Sustain", "ENV3 Sustain", 0.0f, 1.0f, 0.001f, 0.66f);
    addFloatParameter (list, "env3Release", "ENV3 Release", 0.08f, 30.0f, 0.001f, 2.9f);

    addChoiceParameter (list, "engine1Mode", "RES1 Mode", { "String", "Modal Table", "Modal", "Body Table", "Hybrid" }, 1);
    addChoiceParameter (list, "engine2Mode", "RES2 Mode", { "String", "Modal", "Body Modal", "Modal Table", "Low Modal" }, 2);
    addChoiceParameter (list, "engine3Mode", "RES3 Mode", { "Utility", "Body Table", "Bright Utility WT", "Utility Modal", "Hybrid" }, 1);
    addFloatParameter (list, "engine1Mix", "ENG1 Mix", 0.0f, 1.0f, 0.001f, 0.44f);
    addFloatParameter (list, "engine2Mix", "ENG2 Mix", 0.0f, 1.0f, 0.001f, 0.34f);
    addFloatParameter (list, "engine3Mix", "ENG3 Mix", 0.0f, 1.0f, 0.001f, 0.22f);

    // The random generators' rates run from 0.001 to 1, the same bounds the preview clamps to. The
    // defaults 0.18, 0.1 and 0.06 equal its fallbacks.
    addFloatParameter (list, "rnd1Rate", "RND1 Rate", 0.001f, 1.0f, 0.001f, 0.18f);
    addFloatParameter (list, "rnd2Rate", "RND2 Rate", 0.001f, 1.0f, 0.001f, 0.1f);
    addFloatParameter (list, "rnd3Rate", "RND3 Rate", 0.001f, 1.0f, 0.001f, 0.06f);
    addFloatParameter (list, "rnd1Depth", "RND1 Depth", 0.0f, 1.0f, 0.001f, 0.2f);
    addFloatParameter (list, "rnd2Depth", "RND2 Depth", 0.0f, 1.0f, 0.001f, 0.14f);
    addFloatParameter (list, "rnd3Depth", "RND3 Depth", 0.0f, 1.0f, 0.001f, 0.1f);
    addFloatParameter (list, "rnd1Smooth", "RND1 Smooth", 0.0f, 1.0f, 0.001f, 0.3f);
    addFloatParameter (list, "rnd2Smooth", "RND2 Smooth", 0.0f, 1.0f, 0.001f, 0.34f);
    addFloatParameter (list, "rnd3Smooth", "RND3 Smooth", 0.0f, 1.0f, 0.001f, 0.38f);
    addFloatParameter (list, "rnd1Bias", "RND1 Bias", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "rnd2Bias", "RND2 Bias", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "rnd3Bias", "RND3 Bias", 0.0f, 1.0f, 0.001f, 0.5f);

    // Each filter slot's list begins with "Off" at index 0. The defaults pick "Ripple", "LP12" and
    // "Ladder Tone".
    addChoiceParameter (list, "filter1Mode", "FILT1 Mode", { "Off", "SVF", "Ladder", "Ripple" }, 3);
    addChoiceParameter (list, "filter2Mode", "FILT2 Mode", { "Off", "LP12", "BP", "HP" }, 1);
    addChoiceParameter (list, "filter3Mode", "FILT3 Mode", { "Off", "Clip", "Ladder Tone", "Allpass" }, 2);

    addBoolParameter (list, "infinite", "Hold", false);
    addBoolParameter (list, "breathe", "Sustain", false);
    addBoolParameter (list, "modulationBypass", "Modulation Bypass", false);
    addBoolParameter (list, "chorus", "Chorus", true);
    addBoolParameter (list, "ensemble", "Ensemble", false);
    addBoolParameter (list, "dimension", "Dimension", false);
    addBoolParameter (list, "reverb", "Reverb", true);
    addBoolParameter (list, "delayEnabled", "Delay Enabled", false);
    // Still registered so the id exists. setStateInformation turns a saved cpuSaver of at least
    // 0.5 into performanceMode index 2, then drops the property from the restored tree.
    addBoolParameter (list, "cpuSaver", "CPU Saver", false);
    // Index 2 is "CPU Saver", the value the legacy switch maps to. The default is index 1,
    // "Optimal".
    addChoiceParameter (list, "performanceMode", "Performance Mode", { "Full", "Optimal", "CPU Saver", "Ultra Saver" }, 1);
    addBoolParameter (list, "filterBypass", "Filter Bypass", false);
    addBoolParameter (list, "softClipEnabled", "Soft Clip", true);

    addFloatParameter (list, "pulseWidth", "Pulse / Excite Width", 0.05f, 0.95f, 0.001f, 0.5f);
    addBoolParameter (list, "pwmEnabled", "PWM Enabled", false);
    addFloatParameter (list, "glideTime", "Glide Time", 0.0f, 0.4f, 0.001f, 0.0f);
    addFloatParameter (list, "unisonPhaseWidth", "String Phase Width", 0.0f, 1.0f, 0.001f, 0.42f);
    addBoolParameter (list, "unisonRandomPhaseEnabled", "Unison Random Phase", true);

    addChoiceParameter (list, "filterMode", "Filter Mode", { "LP", "BP", "HP" }, 0);
    addChoiceParameter (list, "filterModel", "Filter Model", { "SVF", "Ladder" }, 0);
    addChoiceParameter (list, "filterSlope", "Filter Slope", { "12 dB", "24 dB" }, 1);

    // Whole numbers from 0 to 15, stored as floats with a step of 1.
    addFloatParameter (list, "lfo1Target", "LFO1 Legacy Target Mask", 0.0f, 15.0f, 1.0f, 0.0f);
    addFloatParameter (list, "lfo2Target", "LFO2 Legacy Target Mask", 0.0f, 15.0f, 1.0f, 0.0f);

    // The matrix route parameters are inserted here, after the legacy masks and before the
    // resonance-character group.
    addMatrixRouteParameters (list);

    // Defaults to "Octave Body"; the rate below is confined to 0.008 .. 0.22.
    addChoiceParameter (list, "auraCharacter", "Resonance Character", { "Octave Body", "Subharmonic Body", "Glass Third", "Metal Fifth" }, 0);
    addFloatParameter (list, "auraAmount", "Resonance Amount", 0.0f, 1.0f, 0.001f, 0.18f);
    addFloatParameter (list, "auraMorph", "Resonance Shape", 0.0f, 1.0f, 0.001f, 0.18f);
    addFloatParameter (list, "auraRate", "Resonance Rate", 0.008f, 0.22f, 0.001f, 0.045f);
    addFloatParameter (list, "harmonicGlowAmount", "Harmonic Glow Amount", 0.0f, 1.0f, 0.001f, 0.12f);
    addFloatParameter (list, "harmonicTilt", "Harmonic Tilt", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "airTextureAmount", "Air Texture Amount", 0.0f, 1.0f, 0.001f, 0.14f);
    addFloatParameter (list, "airTextureColor", "Air Texture Color", 0.0f, 1.0f, 0.001f, 0.44f);

    // These two ids carry display names ("Filter Env Amount") that another parameter,
    // filterEnvAmount, also uses.
    addFloatParameter (list, "env2Amount", "Filter Env Amount", 0.0f, 1.0f, 0.001f, 0.22f);
    addFloatParameter (list, "env2Rate", "Filter Env Rate", 0.0f, 1.0f, 0.001f, 0.26f);
    addFloatParameter (list, "env3Amount", "Resonance Env Amount", 0.0f, 1.0f, 0.001f, 0.18f);
    addFloatParameter (list, "env3Rate", "Resonance Env Rate", 0.0f, 1.0f, 0.001f, 0.15f);

    addFloatParameter (list, "internalMotion1", "Internal Motion 1", 0.0f, 1.0f, 0.001f, 0.14f);
    addFloatParameter (list, "internalMotion2", "Internal Motion 2", 0.0f, 1.0f, 0.001f, 0.1f);
    addFloatParameter (list, "internalMotion3", "Internal Motion 3", 0.0f, 1.0f, 0.001f, 0.12f);
    // The preview scales its slow-drift source by this amount, clamped to 0 .. 1.
    addFloatParameter (list, "slowDriftAmount", "Slow Motion Amount", 0.0f, 1.0f, 0.001f, 0.1f);
    addFloatParameter (list, "voiceVariation", "String Variation", 0.0f, 1.0f, 0.001f, 0.12f);

    // Sits here, apart from its String 2 counterpart, because of its place in the list; moving it
    // would change its parameter index.
    addFloatParameter (list, "osc1Coarse", "String 1 Coarse", -24.0f, 24.0f, 1.0f, 0.0f);

    // The defaults are "Hall" (index 2) for the reverb and "Stereo" (index 0) for the delay.
    addChoiceParameter (list, "reverbType", "Reverb Type", { "Room", "Chamber", "Hall", "Plate", "Cathedral", "Cloud" }, 2);
    addChoiceParameter (list, "delayType", "Delay Type", { "Stereo", "Tape", "Ping Pong", "Diffuse", "Dub", "Cloud" }, 0);

    addFloatParameter (list, "ensembleRate", "Ensemble Rate", 0.01f, 1.2f, 0.001f, 0.11f);
    addFloatParameter (list, "ensembleDepth", "Ensemble Depth", 0.0f, 1.0f, 0.001f, 0.58f);
    addFloatParameter (list, "ensembleSpread", "Ensemble Spread", 0.0f, 1.0f, 0.001f, 0.72f);
    addFloatParameter (list, "ensembleMix", "Ensemble Mix", 0.0f, 1.0f, 0.001f, 0.34f);

    addFloatParameter (list, "dimensionRate", "Dimension Rate", 0.01f, 1.2f, 0.001f, 0.18f);
    addFloatParameter (list, "dimensionDepth", "Dimension Depth", 0.0f, 1.0f, 0.001f, 0.44f);
    addFloatParameter (list, "dimensionSpread", "Dimension Spread", 0.0f, 1.0f, 0.001f, 0.72f);
    addFloatParameter (list, "dimensionTone", "Dimension Tone", 0.0f, 1.0f, 0.001f, 0.62f);
    addFloatParameter (list, "dimensionMix", "Dimension Mix", 0.0f, 1.0f, 0.001f, 0.26f);

    addFloatParameter (list, "sparkleColor", "Glass Color", 0.0f, 1.0f, 0.001f, 0.62f);
    addFloatParameter (list, "sparkleMotion", "Glass Motion", 0.0f, 1.0f, 0.001f, 0.28f);
    addFloatParameter (list, "sparkleMix", "Glass Mix", 0.0f, 1.0f, 0.001f, 0.24f);
    addFloatParameter (list, "glowWarmth", "Glow Warmth", 0.0f, 1.0f, 0.001f, 0.6f);
    addFloatParameter (list, "glowBloom", "Glow Bloom", 0.0f, 1.0f, 0.001f, 0.38f);
    addFloatParameter (list, "glowMix", "Glow Mix", 0.0f, 1.0f, 0.001f, 0.24f);
    // One switch shared by the glass and glow sections configured just above.
    addBoolParameter (list, "sparkleGlowEnabled", "Glass & Glow Enabled", true);

    // The exciter group: twenty controls, each 0 .. 1 on a 0.001 grid.
    addFloatParameter (list, "halmoExciterContact", "Exciter Contact", 0.0f, 1.0f, 0.001f, 0.35f);
    addFloatParameter (list, "halmoExciterHardness", "Exciter Hardness", 0.0f, 1.0f, 0.001f, 0.45f);
    addFloatParameter (list, "halmoExciterClick", "Exciter Click", 0.0f, 1.0f, 0.001f, 0.18f);
    addFloatParameter (list, "halmoExciterFriction", "Exciter Friction", 0.0f, 1.0f, 0.001f, 0.2f);
    addFloatParameter (list, "halmoExciterTone", "Exciter Tone", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "halmoExciterBlur", "Exciter Blur", 0.0f, 1.0f, 0.001f, 0.35f);
    addFloatParameter (list, "halmoExciterThump", "Exciter Thump", 0.0f, 1.0f, 0.001f, 0.22f);
    addFloatParameter (list, "halmoExciterBodySend", "Exciter Body Send", 0.0f, 1.0f, 0.001f, 0.3f);
    addFloatParameter (list, "halmoExciterMaterialVariant", "Exciter Material Variant", 0.0f, 1.0f, 0.001f, 0.33f);
    addFloatParameter (list, "halmoExciterEnergy", "Exciter Energy", 0.0f, 1.0f, 0.001f, 0.55f);
    addFloatParameter (list, "halmoExciterVelocity", "Exciter Velocity", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "halmoExciterHumanize", "Exciter Humanize", 0.0f, 1.0f, 0.001f, 0.14f);
    addFloatParameter (list, "halmoExciterMass", "Exciter Mass", 0.0f, 1.0f, 0.001f, 0.36f);
    addFloatParameter (list, "halmoExciterKnock", "Exciter Knock", 0.0f, 1.0f, 0.001f, 0.22f);
    addFloatParameter (list, "halmoExciterScrape", "Exciter Scrape", 0.0f, 1.0f, 0.001f, 0.18f);
    addFloatParameter (list, "halmoExciterBow", "Exciter Bow", 0.0f, 1.0f, 0.001f, 0.18f);
    addFloatParameter (list, "halmoExciterPressure", "Exciter Pressure", 0.0f, 1.0f, 0.001f, 0.34f);
    addFloatParameter (list, "halmoExciterGrain", "Exciter Grain", 0.0f, 1.0f, 0.001f, 0.16f);
    addFloatParameter (list, "halmoExciterBridge", "Exciter Bridge", 0.0f, 1.0f, 0.001f, 0.32f);
    addFloatParameter (list, "halmoExciterDamping", "Exciter Damping", 0.0f, 1.0f, 0.001f, 0.28f);

    // The body group: twenty controls, each 0 .. 1 on a 0.001 grid.
    addFloatParameter (list, "halmoBodyModalQ", "Body Modal Q", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "halmoBodyBloom", "Body Bloom", 0.0f, 1.0f, 0.001f, 0.42f);
    addFloatParameter (list, "halmoBodyCavity", "Body Cavity", 0.0f, 1.0f, 0.001f, 0.3f);
    addFloatParameter (list, "halmoBodyShimmer", "Body Shimmer", 0.0f, 1.0f, 0.001f, 0.28f);
    addFloatParameter (list, "halmoBodyWood", "Body Wood", 0.0f, 1.0f, 0.001f, 0.35f);
    addFloatParameter (list, "halmoBodyGlass", "Body Glass", 0.0f, 1.0f, 0.001f, 0.25f);
    addFloatParameter (list, "halmoBodyMetal", "Body Metal", 0.0f, 1.0f, 0.001f, 0.25f);
    addFloatParameter (list, "halmoBodyDark", "Body Dark", 0.0f, 1.0f, 0.001f, 0.2f);
    addFloatParameter (list, "halmoBodyVariant", "Body Variant", 0.0f, 1.0f, 0.001f, 0.33f);
    addFloatParameter (list, "halmoBodySize", "Body Size", 0.0f, 1.0f, 0.001f, 0.5f);
    addFloatParameter (list, "halmoBodyThickness", "Body Thickness", 0.0f, 1.0f, 0.001f, 0.44f);
    addFloatParameter (list, "halmoBodyDensity", "Body Density", 0.0f, 1.0f, 0.001f, 0.48f);
    addFloatParameter (list, "halmoBodyResonance", "Body Resonance", 0.0f, 1.0f, 0.001f, 0.52f);
    addFloatParameter (list, "halmoBodyDecay", "Body Decay", 0.0f, 1.0f, 0.001f, 0.46f);
    addFloatParameter (list, "halmoBodySpread", "Body Spread", 0.0f, 1.0f, 0.001f, 0.36f);
    addFloatParameter (list, "halmoBodyDamping", "Body Damping", 0.0f, 1.0f, 0.001f, 0.32f);
    addFloatParameter (list, "halmoBodyKnock", "Body Knock", 0.0f, 1.0f, 0.001f, 0.22f);
    addFloatParameter (list, "halmoBodyAir", "Body Air", 0.0f, 1.0f, 0.001f, 0.3f);
    addFloatParameter (list, "halmoBodyWarp", "Body Warp", 0.0f, 1.0f, 0.001f, 0.18f);
    addFloatParameter (list, "halmoBodyDrive", "Body Drive", 0.0f, 1.0f, 0.001f, 0.2f);

    // The string group: eight controls, each 0 .. 1 on a 0.001 grid.
    addFloatParameter (list, "halmoStringDamping", "String Damping", 0.0f, 1.0f, 0.001f, 0.34f);
    addFloatParameter (list, "halmoStringStiffness", "String Stiffness", 0.0f, 1.0f, 0.001f, 0.36f);
    addFloatParameter (list, "halmoStringSympathetic", "String Sympathetic", 0.0f, 1.0f, 0.001f, 0.3f);
    addFloatParameter (list, "halmoStringBodySend", "String Body Send", 0.0f, 1.0f, 0.001f, 0.35f);
    addFloatParameter (list, "halmoStringDual", "String Dual", 0.0f, 1.0f, 0.001f, 0.25f);
    addFloatParameter (list, "halmoStringHarmonic", "String Harmonic", 0.0f, 1.0f, 0.001f, 0.3f);
    addFloatParameter (list, "halmoStringBow", "String Bow", 0.0f, 1.0f, 0.001f, 0.18f);
    addFloatParameter (list, "halmoStringOvertone", "String Overtone", 0.0f, 1.0f, 0.001f, 0.3f);

    // Hands every parameter to the layout in list order.
    return { list.begin(), list.end() };
}
