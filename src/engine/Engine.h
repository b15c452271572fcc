#pragma once

#include "engine/MacroScene.h"
#include "engine/RenderContext.h"
#include "engine/VoiceDisplay.h"
#include "engine/effects/ChorusStage.h"
#include "engine/effects/EchoDelay.h"
#include "engine/effects/ReverbStage.h"
#include "engine/filters/FilterStages.h"
#include "engine/model/StringModel.h"
#include "engine/model/StringModelLanes.h"
#include "engine/modulation/VoiceRouteLanes.h"
#include "engine/sound/PresetRecord.h"
#include "engine/voice/EngineLayerWeightLanes.h"
#include "engine/voice/GeneratorLanes.h"
#include "engine/voice/HeldVoiceRows.h"
#include "engine/voice/SynthVoice.h"
#include "engine/voice/TextureBatch.h"
#include "engine/voice/UnisonBankLanes.h"
#include "engine/voice/VoiceControlLanes.h"
#include "engine/voice/VoiceOutputLanes.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

struct ReverbTypeRow;
namespace effects
{
struct EnsembleControls;
struct DimensionControls;
struct GlassGlowControls;
} // namespace effects

// The synthesiser itself: voices, note handling, the render, modulation, the effects chain and
// the data it publishes for display. It reads its sound from `settings`, a snapshot its owner
// fills before each block, and the few values it reads live from the pointers in
// liveMacroValues; it knows nothing of a host, a parameter tree or presets. Its member
// functions are spread over the folders of src/engine by stage. Audio thread, except where a
// function says otherwise.
class Engine
{
public:
    static constexpr int numVoices = 32;
    static constexpr int numNoteKeys = 128;
    static constexpr int maxNotesPerKey = 64;

    Engine() = default;

    //==========================================================================================
    // The settings snapshot the engine reads: the sound, the performance mode (0..3), the
    // modulation-off switch and the output gain. Its owner writes them before each block.
    PresetRecord settings;
    juce::int32 performanceModeSetting = 1;
    juce::int32 modulationOff = 0;
    float outputGain = 1.0f;

    // The sample rate of the last prepareEngine, 44.1 kHz before the first.
    double getCurrentSampleRate() const noexcept { return currentSampleRate; }

    //==========================================================================================
    // Whole-engine operations (src/engine/EngineLifecycle.cpp). prepareEngine takes the rate the
    // engine runs at from then on, and the output's channel count, which the effects are
    // prepared for.
    void prepareEngine (double sampleRate, int maximumBlockSize, int outputChannels);
    void updateEngineSettings();
    void resetEngine();
    void releaseEngine();

    // The state-variable type the voices' filters take from "filterModel" and "filterMode".
    static juce::dsp::StateVariableTPTFilterType voiceFilterTypeFor (const PresetRecord& sound) noexcept;

    // Effect objects that the settings push configures; the effects chain runs them
    // (src/engine/effects/EffectsState.cpp prepares, resets and releases the effect state).
    void prepareEffects (double sampleRate, int maximumBlockSize, int outputChannels);
    void resetEffects();
    void releaseEffects();

    effects::StereoChorus chorusEffect;
    juce::dsp::StateVariableTPTFilter<float> noiseFilter;
    effects::StereoReverb reverbEffect;
    // The chain runs the reverb on its wet signal alone: its dry level is 0 from the start.
    juce::Reverb::Parameters reverbParameters { 0.5f, 0.5f, 0.33f, 0.0f, 1.0f, 0.0f };
    juce::AudioBuffer<float> effectScratch;

    //==========================================================================================
    // Notes and voices (src/engine/NoteHandling.cpp, src/engine/voice/SynthVoice.cpp)
    void noteOn (int key, float velocity);
    void noteOff (int key);
    void releaseAllVoices();

    // Oscillator banks (src/engine/voice/UnisonIncrements.cpp): the voice's unison phase steps.
    void updateUnisonIncrements (SynthVoice& voice);

    std::array<SynthVoice, numVoices> voices;
    std::array<juce::int32, numNoteKeys> noteCounters {};
    juce::Random engineRandom;

    //==========================================================================================
    // Macro scene (src/engine/MacroScene.cpp)
    MacroScene computeMacroScene() const;

    // The thirteen macro, effect-amount and switch values the scene reads live, one per
    // liveMacroParameterId, handed over by whoever owns them; a null entry (all of them, until
    // then) means the scene takes that value from the snapshot.
    static constexpr int numLiveMacroParameters = 13;
    using LiveMacroValues = std::array<const std::atomic<float>*, numLiveMacroParameters>;
    // The parameter ID of live value `index` (0 .. numLiveMacroParameters - 1).
    static const char* liveMacroParameterId (int index) noexcept;
    LiveMacroValues liveMacroValues {};

    //==========================================================================================
    // String model (src/engine/model/StringModel*.cpp): one mono sample of one voice's
    // exciter, string loop and modal body.
    static constexpr int numModelOffsets = 46;
    using ModelOffsets = std::array<float, numModelOffsets>;

    float renderStringModel (SynthVoice& voice,
                             const MacroScene& scene,
                             float ampEnvelopeLevel,
                             float thirdEnvelopeLevel,
                             float lfo1,
                             float lfo2,
                             float lfo3,
                             const ModelOffsets& modelOffsets,
                             int activeVoiceCount);

    // The model's records for the last parameter set and each voice's resonator cosines
    // (audio thread only).
    stringmodel::ModelCache stringModelCache;

    // The offsets of a voice that no route reaches. Between prepareStringModelForCall and
    // finishStringModelCall, a voice rendered with these offsets and the call's scene uses the
    // records gathered once for the call.
    static const ModelOffsets noModelOffsets;
    void prepareStringModelForCall (const MacroScene& callScene);
    void finishStringModelCall();
    stringmodel::CallRecords stringModelCall;

    //==========================================================================================
    // The string model of every sounding voice of one sample (src/engine/model/StringModel.cpp,
    // src/engine/model/StringModelLanes.cpp): the voices without routed model offsets four side by side,
    // the others one by one through renderStringModel. Completes each voice's source sum.
    void renderStringModels (const RenderCall& call, const SampleModulation& modulation,
                             const std::array<SynthVoice*, numVoices>& soundingVoices,
                             std::array<VoiceSourceSample, numVoices>& soundingSources, int soundingCount);
    stringmodel::LaneCoefficients stringModelLanes; // the call's coefficients in all four lanes

    //==========================================================================================
    // The model state of a render call's voices held in lanes for the whole call
    // (src/engine/model/StringModel.cpp, src/engine/model/StringModelLanes.cpp). From holdStringModelLanes,
    // after prepareStringModelForCall, to finishStringModelCall, renderStringModels advances the
    // call's voices in the held lanes; a voice that takes the one-voice form gets its state back
    // first. `callModulationOff`: the call's modulation-off switch, under which the voices' walks
    // rest at 0. `routedVoices`: the call has voice routes, and a voice with routed model offsets
    // plays records of its own in its lane while every voice sounds in call order.
    void holdStringModelLanes (const int* callVoiceIndices, int count, bool callModulationOff = false, bool routedVoices = false);
    stringmodel::HeldModelLanes heldModelLanes;
    std::array<std::int8_t, numVoices> heldModelLane {}; // each voice's index among the held, -1 if not held
    // The call's voices' random states and sine phases, which the model and texture lanes draw from
    // and step within a sample, held in rows by call index for a call in which nothing else
    // touches them; the held model lanes and textures take them from there. holdVoiceRows holds
    // them before either opens its call, where the call allows.
    void holdVoiceRows (const RenderCall& call, const int* callVoiceIndices, int count);
    engine::HeldVoiceRows heldVoiceRows;

    //==========================================================================================
    // The drive and filter state of a render call's voices held in lanes for the whole
    // call (src/engine/VoiceRender.cpp, src/engine/filters/FilterStages.cpp). From holdFilterLanes to the
    // call's end, filterVoiceSums runs the call's voices in the held lanes.
    void holdFilterLanes (const int* callVoiceIndices, int count);
    engine::HeldFilterLanes heldFilterLanes;

    //==========================================================================================
    // The modal and utility generators of a render call's voices held in lanes for the
    // whole call, outside the layers-off and reduced modal tiers (src/engine/VoiceRender.cpp,
    // src/engine/voice/EngineLayers.cpp).
    // From holdGeneratorLanes to the call's end the voices' sources leave those two generators to
    // renderHeldGenerators, which runs all the sounding voices' together once every voice's sources
    // are done; nothing in between reads them.
    void holdGeneratorLanes (const int* callVoiceIndices, int count);
    void renderHeldGenerators (const RenderCall& call, const std::array<int, numVoices>& soundingCallIndex,
                               std::array<VoiceSourceSample, numVoices>& soundingSources, int soundingCount);
    engine::HeldGeneratorLanes heldGeneratorLanes;

    //==========================================================================================
    // The unison banks of a render call's voices held in lanes for the whole call, in the
    // calls whose layers never read the oscillator (src/engine/VoiceRender.cpp,
    // src/engine/voice/UnisonBank.cpp). From holdUnisonBanks to the call's end the voices' sources leave
    // the banks' advance to advanceHeldUnisonBanks, which moves all the sounding voices' banks
    // together once every voice's sources are done, and hand it the steps they write.
    void holdUnisonBanks (const RenderCall& call, const int* callVoiceIndices, int count);
    void advanceHeldUnisonBanks();
    engine::UnisonBankCallValues unisonBankCallValues (const MacroScene& callScene) const noexcept;
    engine::HeldUnisonBanks heldUnisonBanks;

    //==========================================================================================
    // Oscillator banks, layers, noise and filters (src/engine/voice/UnisonBank.cpp,
    // src/engine/voice/UnisonIncrements.cpp, src/engine/voice/VoiceNoise.cpp). The per-call values and the
    // free functions of the layers, noise and filter stages are in src/engine/voice/EngineLayers.h,
    // src/engine/voice/VoiceNoise.h and src/engine/filters/FilterStages.h.

    // One sample of unison bank 0 ("String 1") or 1 ("String 2"), advancing its phases.
    float renderUnisonBank (SynthVoice& voice, int bank, float a, float b, float c, float pulseOffset);
    // The same state change as renderUnisonBank without evaluating a waveform.
    void advanceUnisonBank (SynthVoice& voice, int bank, float pulseOffset);
    // The oscillator source o of a voice outside the reduced tier: both banks mixed by the scene's
    // oscillator mix. With `outputUsed` false the banks only advance and the result is 0.
    float renderOscillatorSource (SynthVoice& voice, const MacroScene& callScene, bool outputUsed);
    // The phase steps of the control step, with vibrato and tone shift (beside the plain
    // update updateUnisonIncrements).
    void updateControlStepIncrements (SynthVoice& voice, const MacroScene& callScene, float compressedMotion,
                                      float lfo3, float motionSignal, double timeStep);
    // The unison copies the banks and the plain update use: unisonCap, or "unisonVoices" while
    // the cap is 0 or less, limited to 1..16.
    int unisonCopyCount() const noexcept;
    // One pink-noise sample from the engine's noise states.
    float pinkNoise();

    //==========================================================================================
    // Render (src/engine/VoiceRender.cpp); adds the active voices into `output`.
    void renderVoices (juce::AudioBuffer<float>& output);

    float smoothedGain = 0.78f;
    float lastOutputLeft = 0.0f, lastOutputRight = 0.0f;
    juce::int32 unisonCap = 4;
    float masterTrim = 1.0f;

    // The filter type last given to the voices' filters: a change of "filterModel" or
    // "filterMode" reaches them at the next render call.
    juce::dsp::StateVariableTPTFilterType voiceFilterType = juce::dsp::StateVariableTPTFilterType::lowpass;

    // The sound sources' per-call values, the control step and the texture layers
    // (src/engine/voice/VoiceSources.cpp). The banks, layers, noise and filters run in the voice's
    // sample itself.
    void prepareSourcesForCall (RenderCall& call);
    // After each motion-matrix evaluation: the sources' copies of the settings it rewrites.
    void followMotionMatrix (RenderCall& call);
    // Returns whether the voice's unison steps were written anew.
    bool runControlStep (SynthVoice& voice, VoiceCallCache& cache, const RenderCall& call, const SampleModulation& modulation,
                         const VoiceModOffsets& offsets, const MacroScene& voiceScene, float filterEnvelope, float thirdEnvelope);

    // Pieces of the loop itself: the call's entry values and one voice's sample in two halves,
    // its sources (from its control values of the sample, once the voice is known to sound on)
    // and the rest of its chain.
    RenderCall beginRenderCall (int activeVoices);
    void renderVoiceSources (SynthVoice& voice, VoiceCallCache& cache, const RenderCall& call, const SampleModulation& modulation,
                             VoiceRoutingScratch& routing, int sampleIndex, const engine::VoiceControlSample& control,
                             VoiceSourceSample& sources);
    // A call whose voices' control and layer weights are held, whose voice routes (where it has
    // any) are held too, and whose oscillators are not the reduced ones: its sources loop takes the
    // voices from the held control lanes, in call order, with the tests settled once for the call.
    bool heldSourcesCall (const RenderCall& call) const noexcept
    {
        return heldVoiceControl.holding() && heldLayerWeights.holding() && ! call.tier.reducedOscillators
               && (call.voiceRoutes.empty() || heldVoiceRoutes.holding());
    }
    template <bool HeldCall, bool Live = false>
    void voiceSourcesOf (SynthVoice& voice, VoiceCallCache& cache, const RenderCall& call, const SampleModulation& modulation,
                         VoiceRoutingScratch& routing, int sampleIndex, int callLane, const engine::VoiceControlSample& control,
                         VoiceSourceSample& sources);
    // The followers, envelopes and levels of a render call's voices, held side by side for the
    // call (holdVoiceControl, at the call's start).
    void holdVoiceControl (const RenderCall& call, const int* callVoiceIndices, int count);
    engine::HeldVoiceControl heldVoiceControl;
    // The voice routes of a render call's voices, held alongside their control (holdVoiceRoutes,
    // after holdVoiceControl): once per sample, after the control step, routeHeldVoices works out
    // every sounding voice's routes side by side into its voiceRouting room, and the voices'
    // sources take them from there.
    void holdVoiceRoutes (const RenderCall& call, const int* callVoiceIndices, int count);
    void routeHeldVoices (const RenderCall& call, const SampleModulation& modulation, std::uint32_t soundingLanes);
    engine::HeldVoiceRoutes heldVoiceRoutes;
    // The layers' weights of the held voices, all lanes of a sample at once, held alongside their
    // control (holdVoiceControl) outside the layers-off tier.
    engine::HeldLayerWeights heldLayerWeights;
    // After every voice's sources: the sounding voices' noise and breath draws, in voice order
    // (VoiceRender.cpp). The draws chain through the shared noise states, which this pass keeps in
    // registers from one voice to the next. Sounding voice k's colour filter is
    // callNoiseLowpass[soundingCallIndex[k]], the call's row of them in call order.
    void drawVoiceNoise (const RenderCall& call, const std::array<int, numVoices>& soundingCallIndex, float* callNoiseLowpass,
                         std::array<VoiceSourceSample, numVoices>& soundingSources, int soundingCount);
    // After every voice's sources, outside the layers-off tier: the engine layers' sums of the
    // sounding voices from the parts their sources left, the table generator of all of them side by side.
    void sumVoiceLayers (const RenderCall& call, const SampleModulation& modulation, const std::array<SynthVoice*, numVoices>& soundingVoices,
                         std::array<VoiceSourceSample, numVoices>& soundingSources, int soundingCount);
    // Each voice's routed offsets and scene, from its first half to its second; used only while
    // voice routes exist, and kept here so that no render call has to set the room aside again.
    std::array<VoiceRoutingScratch, numVoices> voiceRouting;
    // Between the halves, outside the reduced tier: the drive and filters of the sounding voices' sums.
    // Sounding voice k is the call's voice soundingCallIndex[k]. While the filter lanes hold the call,
    // the filtered sums go straight to the held output lanes (where those hold too, else back
    // into soundingSources).
    void filterVoiceSums (const RenderCall& call, const SampleModulation& modulation, const std::array<SynthVoice*, numVoices>& soundingVoices,
                          std::array<VoiceSourceSample, numVoices>& soundingSources, const std::array<int, numVoices>& soundingCallIndex,
                          int soundingCount);
    // The second half in three passes: the level follower with the end test
    // (engine::followVoiceLevel or the held lanes), the texture layers of the voices still sounding (sideBySideTextures), and the
    // rest of the chain with the voice's texture value T.
    engine::SideBySideTextures sideBySideTextures;
    // It leaves the voice's output sample, pan position and side signal in `out`, `pan` and
    // `side`; mixVoiceOutputs adds them to the sample.
    void finishVoiceSample (SynthVoice& voice, const RenderCall& call, const SampleModulation& modulation,
                            const VoiceSourceSample& sources, float texture, float& out, float& pan, float& side);
    // The same for the sample's finishing voices soundingVoices[finishing[j]], j < count, in that
    // order, each bit for bit as finishVoiceSample gives it, four voices side by side.
    // Voice j's texture value is textures[soundingCallIndex[finishing[j]]], its outputs go to mixOuts[j],
    // mixPans[j] and mixSides[j].
    void finishVoiceSamples (const RenderCall& call, const SampleModulation& modulation,
                             const std::array<SynthVoice*, numVoices>& soundingVoices,
                             const std::array<VoiceSourceSample, numVoices>& soundingSources, const int* finishing, int count,
                             const int* soundingCallIndex, const float* textures, float* mixOuts, float* mixPans, float* mixSides);
    // The voice's sines of the sample that finishVoiceSample reads: the wobble, the breathing
    // tremolo and the pan wobble (each 0 where the tier or the scene leaves it out).
    struct VoiceFinishSines
    {
        float wobble = 0.0f, breathe = 0.0f, pan = 0.0f;
    };
    void finishVoiceSampleWith (SynthVoice& voice, const RenderCall& call, const SampleModulation& modulation,
                                const VoiceSourceSample& sources, float texture, const VoiceFinishSines& sines, float& out, float& pan,
                                float& side);
    // The output steps' state of a render call's voices held in lanes for the whole call, outside
    // the reduced tier: from holdOutputLanes to the call's end, the finishing loop puts each
    // voice's inputs of the sample into the lanes (holdOutputInputs) and finishAndMixVoices runs
    // the lanes.
    void holdOutputLanes (const RenderCall& call, const int* callVoiceIndices, int count);
    // Whether holdOutputInputs has anything to put into the lanes in this call: held filter and
    // control lanes, no modulation and no voice routes leave it nothing. Its terms are the tests of
    // holdOutputInputs' inputs, one for one; the render loop asks once per call.
    bool outputInputsFromVoices (const RenderCall& call) const noexcept
    {
        return heldOutputLanes.holding()
               && (! heldFilterLanes.holding() || ! heldVoiceControl.holding() || ! call.modulationOff || ! call.voiceRoutes.empty());
    }
    void holdOutputInputs (int callIndex, const SynthVoice& voice, const VoiceSourceSample& sources, const RenderCall& call) noexcept
    {
        if (! outputInputsFromVoices (call))
            return;
        // Held filter lanes leave the filtered sum in the output lanes (filterVoiceSums), held
        // voice control lanes give their levels' row (finishAndMixVoices), and without modulation
        // every voice's slow drift stays at 0 for the whole call.
        if (! heldFilterLanes.holding())
            heldOutputLanes.setSum (callIndex, sources.sum);
        if (! heldVoiceControl.holding())
            heldOutputLanes.setLevel (callIndex, voice.level);
        if (! call.modulationOff)
            heldOutputLanes.setSlowDrift (callIndex, voice.slowDrift);
        if (! call.voiceRoutes.empty())
            heldOutputLanes.setShape (callIndex, sources.offsets->width, sources.voiceScene->shapedWidth, sources.voiceScene->shapedMotion);
    }
    engine::HeldOutputLanes heldOutputLanes;
    // The sample's finishing voices (as finishVoiceSamples takes them) finished, mixed into `left`
    // and `right`, and aged: in the held lanes while they hold, else by finishVoiceSamples and
    // mixVoiceOutputs. `textures` holds numVoices values.
    void finishAndMixVoices (const RenderCall& call, const SampleModulation& modulation,
                             const std::array<SynthVoice*, numVoices>& soundingVoices,
                             const std::array<VoiceSourceSample, numVoices>& soundingSources, const int* finishing, int count,
                             const int* soundingCallIndex, const float* textures, float& left, float& right);
    // The outputs of a sample's voices, mixed into `left` and `right` in voice order: mono, or
    // panned by the square roots of their pan positions with their side signals. The gains of four
    // voices are worked out side by side with the same float operations, then added one voice after
    // another. Entries from `count` up to the next multiple of four are read and must be finite.
    static void mixVoiceOutputs (const float* outs, const float* pans, const float* sides, int count, bool mono, float& left,
                                 float& right) noexcept;

    // The glint chirps and the master stage after the voice sum (src/engine/MasterStage.cpp).
    void addGlintChirps (const RenderCall& call, const SampleModulation& modulation, bool anyVoiceAudible, float& left, float& right);
    // The master stage over the voice sums of up to masterStageRun samples, in place.
    static constexpr int masterStageRun = 16;
    void applyMasterStage (const RenderCall& call, float* left, float* right, int count);
    // The master stage over a run of voice sums, then the run added into the output's channels
    // from sample `first` on (a mono output takes both sides, further channels half of each).
    void finishMasterRun (const RenderCall& call, float* left, float* right, int count, float* const* channels, int numChannels, int first);

    // Glint chirps of the master stage.
    double glintPhase = 0.0, glintIncrement = 0.0;
    float glintLevel = 0.0f, glintTarget = 0.0f, glintOutput = 0.0f, glintPan = 0.0f;
    juce::int32 glintCountdown = 0;

    // Noise generators: engine noise (white, pink, breath) and the glint/glass generator.
    static constexpr std::uint32_t whiteNoiseSeedConstant = 0x2468ACE1u;
    static constexpr std::uint32_t glintNoiseSeedConstant = 0x13579BDFu;
    std::uint32_t whiteNoiseState = whiteNoiseSeedConstant;
    std::uint32_t glintNoiseState = glintNoiseSeedConstant;
    std::array<float, 3> pinkNoiseStates {};

    //==========================================================================================
    // Global LFOs and random generators
    static constexpr std::array<std::uint32_t, 3> rndSeedConstants { 0x1F2E3D4Cu, 0x5A697887u, 0x1234ABCDu };
    std::array<double, 3> lfoPhaseAccumulators {};
    double driftPhase = 0.0;
    std::array<float, 3> lfoSmoothed {};
    std::array<std::uint32_t, 3> rndGeneratorStates = rndSeedConstants;
    std::array<float, 3> rndValues {};
    std::array<float, 3> rndTargets {};

    // The static wavetable of the layers and textures, built with the engine so that no audio
    // block ever waits for it.
    const engine::Wavetable& wavetable = engine::staticWavetable();

    // Phase of the "breathe" tremolo. It runs at 0.42 of the resonance-drift rate but wraps at
    // its own cycle end, so the tremolo never jumps when the drift phase wraps.
    double breatheTremoloPhase = 0.0;

    // Once per render call and once per sample, before the voices (src/engine/modulation/GlobalModulation.cpp).
    void prepareModulationForCall (RenderCall& call);
    // The ticks' steps and coefficients from the call's (possibly motion-modulated) settings.
    void deriveModulationSteps (RenderCall& call) const;
    void advanceGlobalModulation (RenderCall& call, SampleModulation& modulation);
    // One tick of LFO n (0..2): its smoothed, bent and biased wave before the depth.
    float tickLfo (int n, const RenderCall& call);
    void tickFirstLfos (RenderCall& call, SampleModulation& modulation);
    void advanceResonanceDrift (const RenderCall& call, SampleModulation& modulation);
    void tickThirdLfo (RenderCall& call, SampleModulation& modulation);
    void tickRandomGenerators (RenderCall& call, SampleModulation& modulation);

    // The matrix at the render's rates (src/engine/modulation/ModulationMatrix.cpp).
    void buildRenderRouteLists (RenderCall& call);
    void evaluateMotionMatrix (RenderCall& call);
    void evaluateVoiceModulation (const SynthVoice& voice, const RenderCall& call, const SampleModulation& modulation,
                                  float ampEnvelope, float filterEnvelope, float thirdEnvelope, VoiceModOffsets& offsets);
    // One voice's routes of a sample on its own: its offsets from clear, limited and derived, its
    // scene and its model offsets in `routing`, as the held routes give each voice.
    void routeVoiceAlone (const SynthVoice& voice, const RenderCall& call, const SampleModulation& modulation, float ampEnvelope,
                          float filterEnvelope, float thirdEnvelope, VoiceRoutingScratch& routing);

    // The matrix at note-on: offsets of the new note's envelopes and velocity amounts, all 0 while
    // the modulation-off switch is set.
    NoteOnOffsets evaluateNoteOnModulation (int note, float velocity) const;

    // The matrix at the effect rate, once per block before the effect stages: the routes whose
    // target is an effect parameter (in "Full" and "Optimal" only; not gated by the
    // modulation-off switch), and their summed, limited offsets.
    void buildEffectRouteList (EffectRouteList& list) const;
    FxOffsets evaluateFxModulation (const EffectRouteList& list) const;

    //==========================================================================================
    // Effects chain (src/engine/effects/EffectsChain.cpp), once per block over the whole block.
    void processEffects (juce::AudioBuffer<float>& buffer, float dryPeak);

    // The chain's stages, one file each (src/engine/effects/EffectsSplitStage.cpp, ChorusStage.cpp,
    // EnsembleStage.cpp, DimensionStage.cpp, GlassGlowStage.cpp, EchoDelay.cpp, ReverbStage.cpp);
    // their state as prepare, engine reset and release leave it is in src/engine/effects/EffectsState.cpp.
    // `right` is null on a mono block; the stages that return a flag report whether they ran.
    void runChorus (float* left, float* right, int numSamples, const FxOffsets& offsets, float amount);
    bool runEnsemble (float* left, float* right, int numSamples, const effects::EnsembleControls& targets, bool on);
    bool runDimension (float* left, float* right, int numSamples, const effects::DimensionControls& targets, bool on);
    bool runGlassAndGlow (float* left, float* right, int numSamples, const effects::GlassGlowControls& targets);
    void runEchoDelay (float* left, float* right, int numSamples, const FxOffsets& offsets, float wet, float dryPeak);
    void runLightReverb (float* left, float* right, int numSamples, float amount, float dryPeak);
    void runFullReverb (float* left, float* right, int numSamples, const FxOffsets& offsets, const ReverbTypeRow& row, int mode,
                        float wet, float dryPeak);

    // What a stage clears when it goes off, and the clear of the modulation stages in the saver
    // modes.
    void clearEchoDelay();
    void clearReverb();
    void clearSaverStages() noexcept;
    void resetEnsembleAndDimension (double ensembleSecondPhaseStart, double dimensionSecondPhaseStart) noexcept;
    void resetGlassAndGlow() noexcept;
    void clearGlassAndGlow() noexcept;
    void clearPreDelayStates() noexcept;

    // Chorus: its wet share, smoothed once per block.
    float chorusMixSmoothed = 0.0f;

    // Ensemble: two rings sharing one write index, two oscillators, output tone states and
    // per-sample smoothed controls. The rings are dirty once the stage has written them and
    // clean again once zero-filled.
    std::vector<float> ensembleRingLeft, ensembleRingRight;
    juce::int32 ensembleWriteIndex = 0;
    double ensemblePhase1 = 0.0, ensemblePhase2 = 0.0;
    float ensembleToneLeft = 0.0f, ensembleToneRight = 0.0f;
    float ensembleRateSmoothed = 0.11f, ensembleDepthSmoothed = 0.58f, ensembleSpreadSmoothed = 0.72f, ensembleMixSmoothed = 0.0f;
    bool ensembleRingsDirty = false;

    // Dimension: as the ensemble, with a high-pass and a low-pass state per wet path.
    std::vector<float> dimensionRingLeft, dimensionRingRight;
    juce::int32 dimensionWriteIndex = 0;
    double dimensionPhase1 = 0.0, dimensionPhase2 = 0.0;
    float dimensionLowLeft = 0.0f, dimensionLowRight = 0.0f, dimensionBandLeft = 0.0f, dimensionBandRight = 0.0f;
    float dimensionRateSmoothed = 0.18f, dimensionDepthSmoothed = 0.44f, dimensionSpreadSmoothed = 0.72f, dimensionToneSmoothed = 0.62f,
          dimensionMixSmoothed = 0.0f;
    bool dimensionRingsDirty = false;

    // Glass and glow: twelve filter states, eight smoothed controls, two motion phases.
    float glassColorLowLeft = 0.0f, glassColorLowRight = 0.0f, glassShimmerLeft = 0.0f, glassShimmerRight = 0.0f,
          glassSlowLeft = 0.0f, glassSlowRight = 0.0f, glowLowLeft = 0.0f, glowLowRight = 0.0f, glowBandLeft = 0.0f,
          glowBandRight = 0.0f, glowBloomLeft = 0.0f, glowBloomRight = 0.0f;
    float glassAmountSmoothed = 0.22f, glassColorSmoothed = 0.62f, glassMotionSmoothed = 0.28f, glassMixSmoothed = 0.0f,
          glowAmountSmoothed = 0.28f, glowWarmthSmoothed = 0.6f, glowBloomSmoothed = 0.38f, glowMixSmoothed = 0.0f;
    double glassPhase1 = 0.0, glassPhase2 = 0.0;

    // Echo delay: one line per side, feedback filter states, the modulation phase, last block's
    // on flag, the tail level, and how many samples the lines still hold audible material for.
    static constexpr int echoLineCapacity = 192000;
    effects::EchoLine echoLineLeft { echoLineCapacity }, echoLineRight { echoLineCapacity };
    float echoLowLeft = 0.0f, echoLowRight = 0.0f, echoBandLeft = 0.0f, echoBandRight = 0.0f;
    double echoModPhase = 0.0;
    bool echoWasActive = false;
    float echoLevel = 0.0f;
    juce::int32 echoHoldSamples = 0;
    // The time (seconds) and wet share of the last block the echo processed, where this block's
    // glides of both start; only while `echoGlides` holds, which it does when the echo processed
    // the block before and was not cleared since.
    bool echoGlides = false;
    float echoTimeBefore = 0.0f, echoWetBefore = 0.0f;

    // Reverb: the modulated, band-limited pre-delay (whose low-pass states the light reverb
    // uses as its feedback states), last block's on flag, the tail level, and how many samples
    // the full reverb still needs to bring out what last entered it.
    std::vector<float> preDelayRingLeft, preDelayRingRight;
    juce::int32 preDelayWriteIndex = 0;
    float preDelayLowLeft = 0.0f, preDelayLowRight = 0.0f, preDelayBandLeft = 0.0f, preDelayBandRight = 0.0f;
    double preDelayPhase = 0.0;
    bool reverbWasActive = false;
    float reverbLevel = 0.0f;
    juce::int32 reverbHoldSamples = 0;
    // The full reverb's wet share in the last block it processed, where this block's glide
    // starts; only while `fullReverbGlides` holds, as the echo's.
    bool fullReverbGlides = false;
    float fullReverbWetBefore = 0.0f;

    // Saturating split stage: the low and middle band states of each side.
    float splitLowLeft = 0.0f, splitLowRight = 0.0f, splitMidLeft = 0.0f, splitMidRight = 0.0f;

    //==========================================================================================
    // Data published for the editor after each block (src/engine/VoiceDisplay.cpp)
    void publishDisplayData();

    // The editor's copy of the voice display; safe to call on any thread at any time.
    std::array<VoiceDisplayRecord, numVoices> copyVoiceDisplay() const;

    std::array<VoiceDisplaySlot, numVoices> voiceDisplay;
    // LFO 1..3 phases as fractions of a cycle, read by the editor with relaxed loads.
    std::array<std::atomic<float>, 3> lfoDisplayPhases { { { 0.0f }, { 0.0f }, { 0.0f } } };

private:
    double currentSampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Engine)
};
