// Where a block's time goes: Full mode with every voice held, rendered stage by stage, with the
// nanoseconds per voice-sample of each stage (the per-sample modulation, the voices' sources, the
// string model, the level followers, the texture layers, drive and filters, the voices' outputs
// with the master stage, the render call's entry and exit, and the effects chain).
//
//   build/bench/halmo_benchmarks --benchmark_filter=renderStages
//
// The voice render below takes the steps of Engine::renderVoices in the same
// order, with a cycle counter read between them. Before it measures, it renders blocks beside the
// real renderVoices on a twin instance and stops with an error unless the two agree bit for bit:
// a renderVoices that changes its steps shows here as an error, never as wrong figures.

#include "BenchSupport.h"

#include "engine/modulation/VoiceScene.h"
#include "engine/voice/ControlStepLanes.h"

#include <benchmark/benchmark.h>

#include <x86intrin.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
using namespace bench;

// The parts a block's time is split into; stageCount sizes the per-stage arrays, and the order
// must match stageNames.
enum Stage
{
    modulationStage,
    sourcesStage,
    modelStage,
    filtersStage,
    levelStage,
    texturesStage,
    outputStage,
    callStage,
    effectsStage,
    stageCount
};

// Indexed by Stage; renderStages prefixes each entry with "ns_" to name a counter, e.g.
// "ns_model".
constexpr const char* stageNames[stageCount] = { "modulation", "sources", "model",  "filters", "level",
                                                  "textures",   "output",  "call", "effects" };

// Cycle counts of each stage, and how many voice-samples the voice stages rendered.
struct StageClock
{
    // Sums of time-stamp-counter differences per stage, zeroed by the braces and by `clock = {}`.
    std::array<unsigned long long, stageCount> ticks {};
    // The counter reading at the previous start or lap: each lap charges the interval since it to
    // one stage, so between laps nothing goes uncounted.
    unsigned long long last = 0;
    // Total of soundingCount over every sample rendered: 16 sounding voices over a 256-sample
    // block add 4096.
    long long voiceSamples = 0;

    // Called on entry to the staged render and again before the effects, so the time between those
    // calls is charged to no stage.
    void start() noexcept { last = __rdtsc(); }
    // Adds the cycles since the last reading to `stage`, then moves the reading forward so the
    // next lap starts where this one ended.
    void lap (Stage stage) noexcept
    {
        const auto now = __rdtsc();
        ticks[(size_t) stage] += now - last;
        last = now;
    }
};

// Renders one block of the engine's voices into `output` in the same order of steps as
// Engine::renderVoices, with a lap after each stage; the caller clears `output` first.
void renderVoicesByStage (Engine& p, juce::AudioBuffer<float>& output, StageClock& clock)
{
    constexpr int numVoices = Engine::numVoices;

    clock.start();
    const int numSamples = output.getNumSamples();
    const int numChannels = output.getNumChannels();
    const auto activeVoices = static_cast<int> (std::count_if (p.voices.begin(), p.voices.end(), [] (const SynthVoice& v) { return v.active; }));
    // Returns before any lap, so a call with no active voice adds nothing to the stage counts.
    if (numSamples < 1 || numChannels < 1 || activeVoices == 0)
        return;

    // Recomputed from the settings on each call; the filters of every voice, active or not, are
    // retyped only when it differs from the stored type.
    const auto filterType = Engine::voiceFilterTypeFor (p.settings);
    if (filterType != p.voiceFilterType)
    {
        p.voiceFilterType = filterType;
        for (auto& voice : p.voices)
        {
            voice.mainFilter.setType (filterType);
            voice.secondFilter.setType (filterType);
        }
    }

    RenderCall call = p.beginRenderCall (activeVoices);
    SampleModulation modulation;
    std::array<VoiceCallCache, numVoices> voiceCaches;

    // Active voices packed into call lanes: with voices 0, 2 and 5 active, callVoices is {0, 2, 5}
    // and voiceCaches[5].callLane is 2.
    std::array<int, numVoices> callVoices {};
    int callVoiceCount = 0;
    for (int v = 0; v < numVoices; ++v)
        if (p.voices[(size_t) v].active)
            callVoices[(size_t) callVoiceCount++] = v;
    for (int c = 0; c < callVoiceCount; ++c)
        voiceCaches[(size_t) callVoices[(size_t) c]].callLane = c;

    std::array<SynthVoice*, numVoices> soundingVoices {};
    std::array<VoiceSourceSample, numVoices> soundingSources;
    // The per-call setup runs before the sample loop, and all of it is charged to callStage at the
    // first lap.
    p.holdVoiceRows (call, callVoices.data(), callVoiceCount);
    if (! call.tier.modelAndLayersOff)
    {
        p.prepareStringModelForCall (call.scene);
        p.holdStringModelLanes (callVoices.data(), callVoiceCount, call.modulationOff, ! call.voiceRoutes.empty());
    }

    p.holdVoiceControl (call, callVoices.data(), callVoiceCount);
    p.holdVoiceRoutes (call, callVoices.data(), callVoiceCount);
    // The texture layers run only when the tier does not reduce the oscillators; the same flag
    // gates the texture render and endCall below.
    const bool texturesRun = ! call.tier.reducedOscillators;
    if (texturesRun)
    {
        std::array<SynthVoice*, numVoices> textureVoices {};
        for (int c = 0; c < callVoiceCount; ++c)
            textureVoices[(size_t) c] = &p.voices[(size_t) callVoices[(size_t) c]];
        p.sideBySideTextures.beginCall (textureVoices.data(), callVoiceCount, call.sources.textures, call.scene, ! call.voiceRoutes.empty(),
                                        engine::textureInputsMovedBy (call.voiceRoutes), call.modulationOff,
                                        engine::texturePhaseSharing (call.sources.layers, ! call.tier.modelAndLayersOff),
                                        p.heldVoiceControl.holding()
                                            ? engine::TextureFollowerRows { p.heldVoiceControl.brightnessFollowers(),
                                                                            p.heldVoiceControl.filterFollowers() }
                                            : engine::TextureFollowerRows {},
                                        p.heldVoiceRows.rows());
    }
    if (! call.tier.modelAndLayersOff && ! call.sources.layers.reducedModal)
        p.holdGeneratorLanes (callVoices.data(), callVoiceCount);
    p.holdUnisonBanks (call, callVoices.data(), callVoiceCount);
    if (! call.tier.reducedOscillators)
    {
        p.holdFilterLanes (callVoices.data(), callVoiceCount);
        p.holdOutputLanes (call, callVoices.data(), callVoiceCount);
    }
    const auto controlValues = engine::controlCallValues (call);
    std::array<int, numVoices> soundingCallIndex {};
    std::array<engine::TextureVoiceInput, numVoices> textureInputs;
    // A per-lane copy of each voice's noise lowpass state, written back after the loop only to
    // voices still active.
    std::array<float, numVoices> noiseLowpass {};
    for (int c = 0; c < callVoiceCount; ++c)
        noiseLowpass[(size_t) c] = p.voices[(size_t) callVoices[(size_t) c]].noiseLowpass;
    float* const* channels = output.getArrayOfWritePointers();
    constexpr int masterRun = Engine::masterStageRun;
    // Output sums are buffered per sample and handed to the master stage in runs of masterRun.
    std::array<float, masterRun> sumsLeft {}, sumsRight {};
    clock.lap (callStage);

    for (int i = 0; i < numSamples; ++i)
    {
        float left = 0.0f, right = 0.0f;
        bool anyVoiceAudible = false;

        // The motion matrix is re-evaluated only when i's bits under motionMask are all zero, and
        // never on sample 0.
        if (! call.motionRoutes.empty() && i > 0 && (i & call.tier.motionMask) == 0)
        {
            p.evaluateMotionMatrix (call);
            p.followMotionMatrix (call);
        }
        p.advanceGlobalModulation (call, modulation);
        clock.lap (modulationStage);

        int soundingCount = 0;
        // While the voice control is held, bit c of the lane mask picks the sounding call lanes;
        // otherwise each voice steps its own control, and a failed step resets the voice.
        const bool held = p.heldVoiceControl.holding();
        const std::uint32_t soundingLanes = held ? p.heldVoiceControl.stepControl() : 0;
        p.routeHeldVoices (call, modulation, soundingLanes);
        for (int c = 0; c < callVoiceCount; ++c)
        {
            const auto v = (size_t) callVoices[(size_t) c];
            auto& voice = p.voices[v];
            engine::VoiceControlSample control;
            if (held ? ((soundingLanes >> c) & 1u) == 0 : ! voice.active)
                continue;
            if (held)
                control = p.heldVoiceControl.sample (c);
            else if (! engine::stepVoiceControl (voice, controlValues, control))
            {
                voice.reset();
                continue;
            }
            // The sounding arrays are packed by k; soundingCallIndex[k] maps each back to its call
            // lane c.
            p.renderVoiceSources (voice, voiceCaches[v], call, modulation, p.voiceRouting[v], i, control, soundingSources[(size_t) soundingCount]);
            soundingCallIndex[(size_t) soundingCount] = c;
            soundingVoices[(size_t) soundingCount++] = &voice;
        }
        p.renderHeldGenerators (call, soundingCallIndex, soundingSources, soundingCount);
        p.advanceHeldUnisonBanks();
        if (engine::filterControlInLanes (call, i))
            engine::runFilterControlSteps (call, modulation, p.driftPhase, soundingVoices.data(), soundingSources.data(), soundingCount,
                                           p.voices.data(), voiceCaches.data(), p.heldFilterLanes.holding() ? &p.heldFilterLanes : nullptr,
                                           soundingCallIndex.data());
        p.drawVoiceNoise (call, soundingCallIndex, noiseLowpass.data(), soundingSources, soundingCount);
        p.sumVoiceLayers (call, modulation, soundingVoices, soundingSources, soundingCount);
        // Counts only the voices that rendered this sample, the divisor of every ns counter.
        clock.voiceSamples += soundingCount;
        clock.lap (sourcesStage);

        p.renderStringModels (call, modulation, soundingVoices, soundingSources, soundingCount);
        clock.lap (modelStage);

        // In modes other than Full the filters run before the level followers and textures, in
        // Full after them; filtersStage is lapped at whichever place ran, once per sample.
        const bool filtersFirst = call.tier.mode != RenderTier::full;
        if (filtersFirst && ! call.tier.reducedOscillators)
            p.filterVoiceSums (call, modulation, soundingVoices, soundingSources, soundingCallIndex, soundingCount);
        if (filtersFirst)
            clock.lap (filtersStage);

        std::array<int, numVoices> finishing;
        std::array<bool, numVoices> texturing {};
        int finishingCount = 0;
        std::uint32_t ending = 0;
        // endingLanes is a mask by call lane; `ending` below is a mask by sounding index k.
        const std::uint32_t endingLanes = held ? p.heldVoiceControl.followLevels (anyVoiceAudible) : 0;
        for (int k = 0; k < soundingCount; ++k)
        {
            const auto& sources = soundingSources[(size_t) k];
            if (held ? ((endingLanes >> soundingCallIndex[(size_t) k]) & 1u) != 0
                     : ! engine::followVoiceLevel (*soundingVoices[(size_t) k], controlValues, sources.ampEnvelope, anyVoiceAudible))
            {
                // An ending voice gets no texture or output; it is reset only after the filters
                // have run.
                ending |= 1u << k;
                continue;
            }
            finishing[(size_t) finishingCount++] = k;
            const auto c = (size_t) soundingCallIndex[(size_t) k];
            const auto& offsets = *sources.offsets;
            // texturing and textureInputs are indexed by call lane, not by sounding index.
            texturing[c] = true;
            textureInputs[c] = { sources.voiceScene, { offsets.aura, offsets.glow, offsets.air, offsets.textureNormaliser }, sources.ampEnvelope };
        }
        clock.lap (levelStage);

        std::array<float, numVoices> textures {};
        if (texturesRun)
            p.sideBySideTextures.render (texturing.data(), textureInputs.data(), modulation.motion, textures.data());
        clock.lap (texturesStage);

        if (! filtersFirst && ! call.tier.reducedOscillators)
            p.filterVoiceSums (call, modulation, soundingVoices, soundingSources, soundingCallIndex, soundingCount);
        if (! filtersFirst)
            clock.lap (filtersStage);

        // Each pass clears the lowest set bit, and its position is the sounding index: a mask of
        // 0b1010 resets k 1, then k 3.
        for (; ending != 0; ending &= ending - 1)
            soundingVoices[(size_t) __builtin_ctz (ending)]->reset();
        for (int j = 0; j < finishingCount; ++j)
        {
            const auto k = (size_t) finishing[(size_t) j];
            p.holdOutputInputs (soundingCallIndex[k], *soundingVoices[k], soundingSources[k], call);
        }
        p.finishAndMixVoices (call, modulation, soundingVoices, soundingSources, finishing.data(), finishingCount, soundingCallIndex.data(),
                              textures.data(), left, right);

        p.addGlintChirps (call, modulation, anyVoiceAudible, left, right);
        // A run is flushed when its last slot fills or the block ends: slot 3 at i = 255 hands 4
        // sums starting at sample 252.
        const int slot = i % masterRun;
        sumsLeft[(size_t) slot] = left;
        sumsRight[(size_t) slot] = right;
        if (slot == masterRun - 1 || i == numSamples - 1)
            p.finishMasterRun (call, sumsLeft.data(), sumsRight.data(), slot + 1, channels, numChannels, i - slot);
        // Mixing, glint chirps and the master stage are all charged to outputStage.
        clock.lap (outputStage);
    }

    for (int c = 0; c < callVoiceCount; ++c)
        if (auto& voice = p.voices[(size_t) callVoices[(size_t) c]]; voice.active)
            voice.noiseLowpass = noiseLowpass[(size_t) c];
    // The teardown of every held structure is charged to callStage by the final lap.
    if (texturesRun)
        p.sideBySideTextures.endCall();
    p.heldVoiceRows.endCall();
    p.heldFilterLanes.endCall();
    p.heldOutputLanes.endCall();
    p.heldVoiceControl.endCall();
    p.heldVoiceRoutes.endCall();
    p.heldLayerWeights.endCall();
    p.heldGeneratorLanes.endCall();
    p.heldUnisonBanks.endCall();
    p.finishStringModelCall();
    clock.lap (callStage);
}

// Compares raw bit patterns, so -0 and +0 differ; reads `b` over a's channel and sample counts.
bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

// Full mode, blocks of 256, every voice held on state.range (0) (a sound as makeProcessor takes
// it), modulation live or, with state.range (1), bypassed. Counters: each stage's nanoseconds per voice-sample (effects and the per-sample
// modulation included, spread over the voices), and the block's real-time factor as rendered here.
void renderStages (benchmark::State& state)
{
    // Mode 0 is Full, the first entry of voiceLimits.
    constexpr int blockSize = 256, mode = 0;
    const auto sound = static_cast<int> (state.range (0));
    const bool bypassed = state.range (1) != 0;

    // Twins of one sound: `staged` is rendered by the copy above, `plain` by Engine::renderVoices,
    // and the two must stay in step.
    auto staged = makeProcessor (sound);
    auto plain = makeProcessor (sound);
    juce::AudioBuffer<float> block (2, blockSize), plainBlock (2, blockSize);
    for (auto* p : { staged.get(), plain.get() })
    {
        setPerformanceMode (*p, mode);
        setModulationBypass (*p, bypassed);
        p->prepareToPlay (sampleRate, blockSize);
        fixClockSeeds (*p); // the twins' random generators walk alike
        startHeldNotes (*p, mode, block);
        juce::MidiBuffer none;
        // Renders past the attacks to 0.25 s, identically for both, before any comparison.
        for (int rendered = blockSize; rendered < static_cast<int> (0.25 * sampleRate); rendered += blockSize)
            p->processBlock (block, none);
    }

    StageClock clock;
    // Eight blocks rendered side by side from equal states; any bit that differs in any block
    // stops the run.
    for (int b = 0; b < 8; ++b)
    {
        block.clear();
        plainBlock.clear();
        renderVoicesByStage (staged->engine, block, clock);
        plain->engine.renderVoices (plainBlock);
        if (! sameBits (block, plainBlock))
        {
            // The benchmark is marked failed and returns before its measured loop runs.
            state.SkipWithError ("the staged render no longer gives renderVoices' output: follow its steps");
            return;
        }
    }

    // Drops the cycles and voice-samples of the check blocks.
    clock = {};
    double seconds = 0.0;
    unsigned long long ticks = 0;
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        const double start = threadSeconds();
        // Two clocks over the same span: the thread's CPU time, and the cycle count that shares it
        // out among the stages.
        const auto startTicks = __rdtsc();
        block.clear();
        renderVoicesByStage (staged->engine, block, clock);
        // Restarts the reading so the effects lap holds only processEffects.
        clock.start();
        staged->engine.processEffects (block, block.getMagnitude (0, blockSize));
        clock.lap (effectsStage);
        const double elapsed = threadSeconds() - start;
        benchmark::DoNotOptimize (block.getReadPointer (0));

        state.SetIterationTime (elapsed);
        seconds += elapsed;
        // Also covers block.clear and the laps' own cost, which no stage gets, so the stage
        // counters sum to a little under ns_total.
        ticks += __rdtsc() - startTicks;
        ++blocks;
    }

    // Avoids dividing by zero when no iteration ran or no voice sounded.
    if (ticks == 0 || clock.voiceSamples == 0)
        return;
    // The thread's CPU time shared out in proportion to each stage's cycles.
    const double nanosecondsPerTick = seconds * 1.0e9 / static_cast<double> (ticks);
    // A stage's cycles times the nanoseconds per cycle, over the voice-samples: 1,000,000 cycles
    // at 0.25 ns over 40,960 voice-samples gives about 6.1 ns.
    for (int s = 0; s < stageCount; ++s)
        state.counters[std::string ("ns_") + stageNames[s]] =
            static_cast<double> (clock.ticks[(size_t) s]) * nanosecondsPerTick / static_cast<double> (clock.voiceSamples);
    state.counters["ns_total"] = seconds * 1.0e9 / static_cast<double> (clock.voiceSamples);
    // Audio rendered over CPU time: 100 blocks of 256 are 0.533 s at 48 kHz, and rendered in 0.05
    // s that gives about 10.7.
    state.counters["realtime_factor"] = static_cast<double> (blocks) * blockSize / sampleRate / seconds;
    // firstSound is clamped to index 0, the factory sound a new instance opens on.
    state.SetLabel (sound == defaultSound ? std::string ("default sound") : staged->presetLibrary.factoryPresets[(size_t) std::max (0, sound)].name.toStdString());
}

// Four runs: the opening factory sound and the default sound, each with modulation live and
// bypassed.
BENCHMARK (renderStages)
    ->ArgNames ({ "sound", "bypass" })
    ->ArgsProduct ({ { firstSound, defaultSound }, { 0, 1 } })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
} // namespace
