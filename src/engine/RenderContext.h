#pragma once

#include "engine/MacroScene.h"
#include "engine/RenderTier.h"
#include "engine/filters/FilterStages.h"
#include "engine/voice/EngineLayerWeightLanes.h"
#include "engine/voice/EngineLayers.h"
#include "engine/voice/TextureLayers.h"
#include "engine/voice/UnisonIncrements.h"
#include "engine/voice/VoiceNoise.h"

#include <array>
#include <cstdint>

// Values that one render call works from. The render loop builds them at the call's entry; the
// sound sources, the modulation sources and the matrix read them (and the matrix's motion pass
// rewrites the LFO and random-generator copies).

struct MatrixRoute
{
    std::int32_t source = 0;
    std::int32_t target = 0;
    float amount = 0.0f;
};

struct RouteList
{
    static constexpr int capacity = 12;
    std::array<MatrixRoute, capacity> routes {};
    int count = 0;

    bool empty() const noexcept { return count == 0; }
};

// The effect-rate routes of one block: the effects chain builds the list once per block, and the
// voices are scanned for their effect-rate values only when a taken route reads a voice source.
struct EffectRouteList
{
    RouteList routes;
    bool scanVoices = false;
};

// Effect-rate offsets of one block, element t - 97 for target t (97 "FX: Chorus Amount" to
// 126 "FX: Glow Mix"), each limited to -1..1.
struct FxOffsets
{
    static constexpr int firstTarget = 97;
    static constexpr int numTargets = 30;
    std::array<float, numTargets> offset {};

    float operator[] (int target) const noexcept { return offset[(size_t) (target - firstTarget)]; }
};

// Per-voice modulation offsets of one sample, indexed by voice-rate target number (1..66; the
// unused slots stay 0), plus the derived offsets that several stages share.
struct VoiceModOffsets
{
    static constexpr int numTargets = 67;

    // Voice-rate target numbers the render applies itself.
    enum Target
    {
        mainTone = 1, mainMotion, mainBody, mainWidth, mainSpace, mainAir, mainWarmth,
        firstStringTarget = 8, lastStringTarget = 15,
        firstExciterTarget = 16, lastBodyTarget = 53,
        filterAmount = 63, filterBright = 65, filterRise = 66
    };

    std::array<float, numTargets> target {};
    float aura = 0.0f;
    float glow = 0.0f;
    float air = 0.0f;
    float width = 0.0f;
    float textureNormaliser = 0.0f;
};

// Values of the global modulation sources at one sample.
struct SampleModulation
{
    float lfo1 = 0.0f, lfo2 = 0.0f, lfo3 = 0.0f;
    float driftSine = 0.0f;
    float motion = 0.0f;                          // the motion signal "ms"
    std::array<float, 3> randomOutputs {};       // RND 1..3 as matrix sources
    std::array<float, 3> randomScaled {};        // the same, scaled by their depths (r1..r3)
};

// Room for one voice's routed offsets and scene: a voice without routes never touches it, so no
// per-sample work clears it.
struct VoiceRoutingScratch
{
    VoiceModOffsets offsets;
    MacroScene scene;
    std::array<float, 46> modelOffsets; // the string model's 46 offsets: exciter, body, string
};

// One voice's sample between its two halves: the sources' sum and what the rest of the chain
// reads. The offsets and scene point at the call's or at the voice's own routing scratch.
struct VoiceSourceSample
{
    float sum = 0.0f;           // the voice sum x, before drive and filters
    float ampEnvelope = 0.0f;   // the amp envelope's output a of this sample
    const VoiceModOffsets* offsets = nullptr;
    const MacroScene* voiceScene = nullptr;

    // The string model runs after every voice's sources (four voices side by side), so the sources
    // leave their parts of the sum and what the model needs here; the sum adds the model between
    // the layers and the noise.
    bool modelRuns = false;
    float modelThirdEnvelope = 0.0f;                 // the smoothed third envelope, clamped to 0..1
    const std::array<float, 46>* modelOffsets = nullptr;
    float layerSum = 0.0f, noise = 0.0f, breath = 0.0f;
    engine::EngineLayerParts layerParts; // the layers' sample but the table generator, for sumVoiceLayers
};

// Per-call values of the sound sources: which optional generators run in this call and the
// coefficients they share. The sources fill this at the call's entry.
struct SourceCallValues
{
    engine::EngineLayerCallValues layers;
    engine::UnisonControlCallValues unison; // the control step's phase steps
    engine::NoiseCallValues noise;          // breath noise runs while its amount is above 0
    engine::VoiceFilterCallValues filters;
    engine::TextureCallValues textures;
    // Any of the aura, glow, harmonic, grain, noise and breath textures runs: they read the
    // voices' slow drift, so its walk has to move.
    bool texturesNeedSlowDrift = false;
};

// What one voice's control steps worked out and may reuse later in the same call, each kept with
// the exact inputs it came from. A call starts with them empty.
struct VoiceCallCache
{
    engine::UnisonRatioCache unisonRatios;
    engine::KeyTrackCache keyTrack;
    engine::GeneratorSines generatorSines; // the modal and utility sines, rotated from sample to sample
    engine::EngineLayerWeightCache layerWeights;
    int callLane = 0; // the voice's place among the call's voices: its lane wherever they are held
};

// The LFO and random-generator settings as the render uses them; the motion matrix may rewrite
// them at its evaluation points.
struct ModulationParameters
{
    std::array<float, 3> lfoRate {}, lfoDepth {}, lfoPhase {}, lfoSmooth {}, lfoBend {}, lfoBias {};
    std::array<float, 3> rndRate {}, rndDepth {}, rndSmooth {}, rndBias {};
};

// Offsets -1..1 that the note-on rate of the matrix gives one note's envelopes and velocity
// amounts (targets 54..62 and 64).
struct NoteOnOffsets
{
    float attack = 0.0f, decay = 0.0f, sustain = 0.0f, release = 0.0f, velocityToAmp = 0.0f;
    float env2Attack = 0.0f, env2Decay = 0.0f, env2Sustain = 0.0f, env2Release = 0.0f, velocityToFilter = 0.0f;
};

// What the LFO and random-generator ticks work from, derived from ModulationParameters whenever
// those change (at the call's entry and after each motion-matrix evaluation).
struct ModulationSteps
{
    std::array<double, 3> lfoStep {};        // phase step per sample, radians
    std::array<double, 3> lfoPhaseOffset {}; // radians
    std::array<float, 3> lfoSmoothing {};    // output smoothing coefficient
    std::array<float, 3> lfoScale {};        // what the smoothed output is multiplied by
    std::array<int, 3> lfoShape {};
    std::array<float, 3> rndCoefficient {};  // walk step per sample
};

struct RenderCall
{
    double rate = 44100.0;
    double dt = 1.0 / 44100.0;
    int activeVoices = 0;
    RenderTier tier;
    MacroScene scene;
    bool modulationOff = true;

    // Compressed macro values that keep the motion and drift amounts from running away.
    float motionCompressed = 0.0f;
    float driftCompressed = 0.0f;

    // Envelope followers.
    float riseBrightness = 0.0f, riseFilter = 0.0f, fallBrightness = 0.0f, fallFilter = 0.0f;

    RouteList motionRoutes;
    RouteList voiceRoutes;
    // Some voice route reaches what the control step's filter part reads of a voice's offsets and
    // scene (tone, air, filter amount, bright, rise); without, every voice reads them as unrouted.
    bool filterControlRouted = false;
    bool slowMotionRouted = false;
    bool slowDriftWalk = false;

    ModulationParameters modulation;
    ModulationParameters motionBase; // the settings as the snapshot gives them, before the motion routes
    ModulationSteps modulationSteps;
    SourceCallValues sources;

    float walkRate = 0.0f;
    float wobbleDepth = 0.0f;
    float levelAttackTime = 0.0f;

    // Step of the resonance-drift phase per sample, radians.
    double driftStep = 0.0;

    // Constants of the voice chain and the master stage for this call.
    double reducedSineStep = 0.0;   // times the voice pitch: the reduced tier's sine step
    float levelAttackCoefficient = 1.0f;
    float levelReleaseCoefficient = 1.0f;
    float fadeInStep = 1.0f;
    float panCoefficient = 1.0f;
    float sideCoefficient = 1.0f;
    float sideDepthBase = 0.0f;
    float wobbleAmount = 0.0f;
    float slowDriftPan = 0.0f;
    float slowDriftWalkRate = 0.0f;
    float masterDrive = 1.0f;
    float glintTargetDecay = 1.0f;
    float glintLevelDecay = 1.0f;
};
