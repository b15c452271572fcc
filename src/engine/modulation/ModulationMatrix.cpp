/*
 * Each call, buildRenderRouteLists sorts the active routes into motion and voice lists and sets
 * two flags, which evaluateMotionMatrix and evaluateVoiceModulation then read.
 * evaluateMotionMatrix moves call.modulation away from call.motionBase, so
 * prepareModulationForCall must run first. It then re-derives the steps. routeVoiceAlone clears,
 * fills, limits and converts one voice's offsets. Note-on routes are selected afresh at each note.
 * The effect list is built by buildEffectRouteList and evaluated by evaluateFxModulation. Every
 * evaluation reads the Engine's LFO accumulators, random walk values and drift phase and never
 * changes them.
 */
#include "engine/Engine.h"

#include "engine/lanes/EngineMath.h"
#include "engine/modulation/ModulationRoutes.h"
#include "engine/modulation/ModulationSources.h"
#include "engine/modulation/VoiceRouteLanes.h"

#include <cmath>

// The matrix at its four rates. Each rate sums source value x amount over its routes per target and
// limits the sums to -1..1; the source values differ by rate: a voice's own values exist only per
// voice, the motion and note-on rates read the generators' raw walks and waves, and the effect rate,
// once per block, takes the largest value over the sounding voices.

namespace
{
float clamp01 (float value) noexcept { return juce::jlimit (0.0f, 1.0f, value); }
// A NaN sum comes out as -1.
float limitOffset (float value) noexcept { return engine::limitAmount (value); }

// (note - 60) / 48 limited to -1..1: note 84 gives 0.5 and note 12 gives -1.
float keyTrack (int note) noexcept { return engine::keyTrackSource (note); }
// Note 0 gives -1, note 127 gives 1 and note 64 about 0.008.
float noteNumber (int note) noexcept { return engine::noteNumberSource (note); }

// 2 x value - 1 of the shaped macros, sources 17..25, in source order.
float shapedMacro (const MacroScene& scene, int source) noexcept
{
    // The order must match sources 17..25, and callers pass only that range to index the nine
    // entries.
    const float values[] = { scene.shapedAether, scene.shapedDrift, scene.shapedTone, scene.shapedMotion, scene.shapedBody,
                             scene.shapedWidth, scene.shapedSpace, scene.shapedAir, scene.shapedWarmth };
    return 2.0f * values[source - engine::sourceFirstMacro] - 1.0f;
}

// The same from the raw macro settings, as the effect rate reads them.
float rawMacro (const PresetRecord& s, int source) noexcept
{
    // The fifth entry reads the record's depth field where the shaped list reads shapedBody.
    const float values[] = { s.aether, s.drift, s.tone, s.motion, s.depth, s.width, s.space, s.air, s.warmth };
    return 2.0f * values[source - engine::sourceFirstMacro] - 1.0f;
}

// The order maps note-on targets 54..62 and 64 onto fields. Limiting walks the same ten fields.
constexpr std::array<float NoteOnOffsets::*, 10> noteOnFields { &NoteOnOffsets::attack,        &NoteOnOffsets::decay,
                                                                &NoteOnOffsets::sustain,       &NoteOnOffsets::release,
                                                                &NoteOnOffsets::velocityToAmp, &NoteOnOffsets::env2Attack,
                                                                &NoteOnOffsets::env2Decay,     &NoteOnOffsets::env2Sustain,
                                                                &NoteOnOffsets::env2Release,   &NoteOnOffsets::velocityToFilter };

// Targets 54..62 give fields 0..8, target 64 the last.
float NoteOnOffsets::*noteOnField (int target) noexcept
{
    // Target 57 gives index 3 (release), and target 64 gives velocityToFilter. Only note-on
    // targets reach here.
    return noteOnFields[(size_t) (target == 64 ? 9 : target - 54)];
}
} // namespace

namespace engine
{
float sharedVoiceSource (int source, const SampleModulation& modulation, const MacroScene& callScene, float sparkleAmount) noexcept
{
    // The sources a voice owns (7..14 and 16) reach the default branch and read 0. Glass comes
    // from the sparkle argument, not from the scene.
    switch (source)
    {
        case 1: return modulation.lfo1;
        case 2: return modulation.lfo2;
        case 3: return modulation.lfo3;
        // Sources 4..6 give generators 0..2.
        case 4: case 5: case 6: return modulation.randomOutputs[(size_t) (source - sourceRnd1)];
        case sourceResonanceDrift: return modulation.driftSine;
        // A sparkle of 0.75 reads 0.5.
        case sourceMacroGlass: return 2.0f * sparkleAmount - 1.0f;
        case sourceMacroGlow: return 2.0f * callScene.shapedGlow - 1.0f;
        default: return source >= sourceFirstMacro && source <= sourceLastMacro ? shapedMacro (callScene, source) : 0.0f;
    }
}

ModulationParameters applyMotionOffsets (const ModulationParameters& base, const MotionOffsets& offsets) noexcept
{
    // Starting from a copy keeps any field that the loop does not set.
    ModulationParameters p = base;
    const auto o = [&offsets] (int element) { return limitAmount (offsets.offset[(size_t) element]); };
    const auto shift = [] (float value, float by) { return std::clamp (value + by, 0.0f, 1.0f); };

    for (size_t k = 0; k < 3; ++k)
    {
        // Each LFO takes six elements (0..17, targets 67..84), and each generator four (18..29,
        // targets 85..96).
        const int lfo = 6 * (int) k;
        // Exponential: offset 1 multiplies the rate by 2^1.5 ≈ 2.83 (2 becomes about 5.66), and -1
        // by about 0.354.
        p.lfoRate[k] = std::clamp (base.lfoRate[k] * std::exp2 (1.5f * o (lfo)), 0.001f, 20.0f);
        // The other settings shift additively and are limited to 0..1: depth 0.5 with offset 1
        // becomes 0.85.
        p.lfoDepth[k] = shift (base.lfoDepth[k], 0.35f * o (lfo + 1));
        p.lfoPhase[k] = shift (base.lfoPhase[k], 0.5f * o (lfo + 2));
        p.lfoSmooth[k] = shift (base.lfoSmooth[k], 0.45f * o (lfo + 3));
        p.lfoBend[k] = shift (base.lfoBend[k], 0.45f * o (lfo + 4));
        p.lfoBias[k] = shift (base.lfoBias[k], 0.35f * o (lfo + 5));

        const int rnd = 18 + 4 * (int) k;
        // At most sixteen semitones either way: offset 1 multiplies by 2^(4/3) ≈ 2.52. The limit
        // 0.001..1 matches prepareModulationForCall.
        p.rndRate[k] = std::clamp (base.rndRate[k] * std::exp2 (o (rnd) * 16.0f / 12.0f), 0.001f, 1.0f);
        p.rndDepth[k] = shift (base.rndDepth[k], 0.35f * o (rnd + 1));
        p.rndSmooth[k] = shift (base.rndSmooth[k], 0.55f * o (rnd + 2));
        p.rndBias[k] = shift (base.rndBias[k], 0.5f * o (rnd + 3));
    }
    return p;
}
} // namespace engine

void Engine::buildRenderRouteLists (RenderCall& call)
{
    engine::selectRoutes (settings, engine::isMotionTarget, call.motionRoutes);
    engine::selectRoutes (settings, engine::isVoiceTarget, call.voiceRoutes);
    using T = VoiceModOffsets::Target;
    // True when any voice route aims at one of the five filter-control targets.
    call.filterControlRouted = false;
    for (int r = 0; r < call.voiceRoutes.count; ++r)
        for (const int target : { (int) T::mainTone, (int) T::mainAir, (int) T::filterAmount, (int) T::filterBright, (int) T::filterRise })
            call.filterControlRouted = call.filterControlRouted || call.voiceRoutes.routes[(size_t) r].target == target;

    // Scans every stored route, whatever its target, with its source limited as selectRoute limits
    // it.
    call.slowMotionRouted = false;
    for (size_t r = 0; r < (size_t) numMatrixRoutes; ++r)
        if (std::abs (engine::limitAmount (settings.routeAmounts[r])) > 1e-4f
            && engine::limitIndex (settings.routeSources[r], numMatrixSources - 1) == engine::sourceSlowMotion)
            call.slowMotionRouted = true;
}

void Engine::evaluateMotionMatrix (RenderCall& call)
{
    const auto& scene = call.scene;
    const auto source = [&] (int s) -> float
    {
        // The raw wave at the accumulator, without phase offset, bend, bias, smoothing or depth.
        if (s >= engine::sourceLfo1 && s <= engine::sourceLfo3)
            return engine::lfoShape (lfoPhaseAccumulators[(size_t) (s - 1)], call.modulationSteps.lfoShape[(size_t) (s - 1)]);
        if (s >= engine::sourceRnd1 && s <= engine::sourceRnd3)
            return rndValues[(size_t) (s - engine::sourceRnd1)];
        // A plain sine of the drift phase, not the two-sine driftSine of the sample rate.
        if (s == engine::sourceResonanceDrift)
            return static_cast<float> (std::sin (driftPhase));
        if (s >= engine::sourceFirstMacro && s <= engine::sourceLastMacro)
            return shapedMacro (scene, s);
        if (s == engine::sourceMacroGlass)
            return 2.0f * scene.shapedGlass - 1.0f;
        if (s == engine::sourceMacroGlow)
            return 2.0f * scene.shapedGlow - 1.0f;
        return 0.0f; // the per-voice sources have no value here
    };

    engine::MotionOffsets offsets;
    for (int r = 0; r < call.motionRoutes.count; ++r)
    {
        const auto& route = call.motionRoutes.routes[(size_t) r];
        // Motion routes carry only targets 67..96, so the index stays within the 30 elements.
        offsets.offset[(size_t) (route.target - engine::MotionOffsets::firstTarget)] += source (route.source) * route.amount;
    }
    // Sums are limited after every route has been added: two routes of 0.8 give 1, not 1.6.
    for (auto& value : offsets.offset)
        value = limitOffset (value);

    call.modulation = engine::applyMotionOffsets (call.motionBase, offsets);
    // The steps are re-derived so that tickLfo and the random walks use the moved rates, depths
    // and smoothing.
    deriveModulationSteps (call);
}

void Engine::evaluateVoiceModulation (const SynthVoice& voice, const RenderCall& call, const SampleModulation& modulation,
                                                          float ampEnvelope, float filterEnvelope, float thirdEnvelope, VoiceModOffsets& offsets)
{
    const auto source = [&] (int s) -> float
    {
        switch (s)
        {
            case engine::sourceAmpEnv: return ampEnvelope;
            case engine::sourceFilterEnv: return filterEnvelope;
            case engine::sourceResonanceEnv: return thirdEnvelope;
            case engine::sourceBrightnessEnv: return voice.brightnessFollower;
            case engine::sourceFilterFollower: return voice.filterFollower;
            case engine::sourceVelocity: return voice.velocity;
            case engine::sourceKeyTrack: return keyTrack (voice.note);
            case engine::sourceNoteNumber: return noteNumber (voice.note);
            // At the voice rate, slow motion reads the voice's own seed.
            case engine::sourceSlowMotion: return voice.voiceSeed;
            default: return engine::sharedVoiceSource (s, modulation, call.scene, settings.sparkleAmount);
        }
    };

    // Adds into offsets without clearing them, so the caller has to zero them first, as
    // routeVoiceAlone does. The target number indexes offsets.target directly.
    for (int r = 0; r < call.voiceRoutes.count; ++r)
    {
        const auto& route = call.voiceRoutes.routes[(size_t) r];
        offsets.target[(size_t) route.target] += source (route.source) * route.amount;
    }
}

void Engine::routeVoiceAlone (const SynthVoice& voice, const RenderCall& call, const SampleModulation& modulation,
                                                  float ampEnvelope, float filterEnvelope, float thirdEnvelope, VoiceRoutingScratch& routing)
{
    routing.offsets = {};
    evaluateVoiceModulation (voice, call, modulation, ampEnvelope, filterEnvelope, thirdEnvelope, routing.offsets);
    // The scene and model offsets are derived from the limited offsets, so limiting must come
    // first.
    engine::limitAndDeriveOffsets (routing.offsets);
    routing.scene = engine::voiceSceneFor (call.scene, routing.offsets);
    engine::fillModelOffsets (routing.modelOffsets, routing.offsets);
}

NoteOnOffsets Engine::evaluateNoteOnModulation (int note, float velocity) const
{
    NoteOnOffsets offsets;
    // Reads the Engine's own switch, not a call's. When it is set, every offset stays 0.
    if (modulationOff != 0)
        return offsets;

    // The note-on list is built at each note, not kept per call.
    RouteList routes;
    engine::selectRoutes (settings, engine::isNoteOnTarget, routes);
    if (routes.empty())
        return offsets;

    const MacroScene scene = computeMacroScene();
    const std::array<int, 3> shapes { settings.lfo1Shape, settings.lfo2Shape, settings.lfo3Shape };
    const auto source = [&] (int s) -> float
    {
        // Raw waves and walks, as at the motion rate. Envelopes, followers and slow motion fall to
        // the default branch and read 0.
        if (s >= engine::sourceLfo1 && s <= engine::sourceLfo3)
            return engine::lfoShape (lfoPhaseAccumulators[(size_t) (s - 1)], shapes[(size_t) (s - 1)]);
        if (s >= engine::sourceRnd1 && s <= engine::sourceRnd3)
            return rndValues[(size_t) (s - engine::sourceRnd1)];
        switch (s)
        {
            // Velocity is limited to 0..1 here; the voice rate reads voice.velocity as stored.
            case engine::sourceVelocity: return clamp01 (velocity);
            case engine::sourceKeyTrack: return keyTrack (note);
            case engine::sourceNoteNumber: return noteNumber (note);
            case engine::sourceResonanceDrift: return static_cast<float> (std::sin (driftPhase));
            case engine::sourceMacroGlass: return 2.0f * scene.shapedGlass - 1.0f;
            case engine::sourceMacroGlow: return 2.0f * scene.shapedGlow - 1.0f;
            default: return s >= engine::sourceFirstMacro && s <= engine::sourceLastMacro ? shapedMacro (scene, s) : 0.0f;
        }
    };

    for (int r = 0; r < routes.count; ++r)
    {
        const auto& route = routes.routes[(size_t) r];
        offsets.*noteOnField (route.target) += source (route.source) * route.amount;
    }
    // Each of the ten fields is limited once all routes have been summed.
    for (auto field : noteOnFields)
        offsets.*field = limitOffset (offsets.*field);
    return offsets;
}

void Engine::buildEffectRouteList (EffectRouteList& list) const
{
    engine::selectRoutes (settings, engine::isFxTarget, list.routes);
    list.scanVoices = false;
    // The voices only need scanning when an effect route reads a per-voice source.
    for (int r = 0; r < list.routes.count; ++r)
        list.scanVoices = list.scanVoices || engine::isVoiceSource (list.routes.routes[(size_t) r].source);
}

FxOffsets Engine::evaluateFxModulation (const EffectRouteList& list) const
{
    FxOffsets offsets;
    if (list.routes.empty())
        return offsets;

    // The per-voice sources as the largest value over the sounding voices; all 0 without one.
    std::array<float, 8> voiceMaxima {}; // sources 7..14
    if (list.scanVoices)
    {
        bool anyVoice = false;
        float highestNote = 0.0f;
        for (const auto& voice : voices)
        {
            if (! voice.active)
                continue;
            anyVoice = true;
            // The order matches sources 7..13. Note Number is handled separately, because its
            // value derives from the highest note.
            const float values[] = { voice.ampEnvLevel, voice.filterEnvLevel, voice.env3Level, voice.brightnessFollower,
                                     voice.filterFollower, voice.velocity, keyTrack (voice.note) };
            for (size_t i = 0; i < std::size (values); ++i)
                voiceMaxima[i] = std::max (voiceMaxima[i], values[i]);
            // Notes 48 and 72 give a highest of 72 / 127 ≈ 0.567, which becomes 2 x 0.567 - 1 ≈
            // 0.134.
            highestNote = std::max (highestNote, clamp01 (static_cast<float> (voice.note) / 127.0f));
        }
        // Without a sounding voice "Note Number" reads 0, as every other voice source does.
        voiceMaxima[7] = anyVoice ? 2.0f * highestNote - 1.0f : 0.0f;
    }

    const auto& s = settings;
    // These are read straight from the settings, unmoved by motion offsets, and LFO 3 has no depth
    // floor here.
    const std::array<float, 3> lfoDepths { clamp01 (s.lfo1Depth), clamp01 (s.lfo2Depth), clamp01 (s.lfo3Depth) };
    const std::array<float, 3> rndDepths { clamp01 (s.rnd1Depth), clamp01 (s.rnd2Depth), clamp01 (s.rnd3Depth) };
    const std::array<float, 3> rndBiases { s.rnd1Bias, s.rnd2Bias, s.rnd3Bias };
    const std::array<int, 3> shapes { s.lfo1Shape, s.lfo2Shape, s.lfo3Shape };

    const auto source = [&] (int n) -> float
    {
        if (n >= engine::sourceLfo1 && n <= engine::sourceLfo3)
        {
            const auto k = (size_t) (n - 1);
            // The raw wave times depth, without phase offset, bend, bias or smoothing.
            return engine::lfoShape (lfoPhaseAccumulators[k], shapes[k]) * lfoDepths[k];
        }
        if (n >= engine::sourceRnd1 && n <= engine::sourceRnd3)
        {
            const auto k = (size_t) (n - engine::sourceRnd1);
            return rndDepths[k] * engine::randomOutput (rndValues[k], rndBiases[k]);
        }
        if (engine::isVoiceSource (n))
            return voiceMaxima[(size_t) (n - engine::sourceAmpEnv)];
        switch (n)
        {
            case engine::sourceResonanceDrift: return engine::fastSin (driftPhase);
            // Slow motion reads the third walk times slowDriftAmount, limited to -1..1.
            case engine::sourceSlowMotion: return juce::jlimit (-1.0f, 1.0f, rndValues[2] * s.slowDriftAmount);
            case engine::sourceMacroGlass: return 2.0f * s.sparkleAmount - 1.0f;
            case engine::sourceMacroGlow: return 2.0f * s.glowAmount - 1.0f;
            // The macros come from the raw settings, not from a shaped scene.
            default: return n >= engine::sourceFirstMacro && n <= engine::sourceLastMacro ? rawMacro (s, n) : 0.0f;
        }
    };

    for (int r = 0; r < list.routes.count; ++r)
    {
        const auto& route = list.routes.routes[(size_t) r];
        offsets.offset[(size_t) (route.target - FxOffsets::firstTarget)] += source (route.source) * route.amount;
    }
    // Each effect offset is limited to -1..1 after all routes have been summed.
    for (auto& value : offsets.offset)
        value = limitOffset (value);
    return offsets;
}
