/*
 * Runs the texture layers of up to 32 voices, four per group in SSE lanes, through a kernel picked
 * by instruction set. beginCall gathers each voice's texture state into its group, render runs one
 * sample per group, and endCall scatters the state back into voices still active. The groups, the
 * call pointers and the cached motion terms are shared state between these calls, so they must
 * come in that order within one render call. staticWavetableQuads builds a lane-friendly copy of
 * the wavetable once.
 */
#include "engine/TextureBatch.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>

// The macro names the namespace that the included kernel body compiles into, so this inclusion
// yields textureSse2::setScenes and textureSse2::renderGroup.
#define HALMO_TEXTURE_KERNEL_NAMESPACE textureSse2
#include "engine/TextureKernelBody.h"
#undef HALMO_TEXTURE_KERNEL_NAMESPACE

namespace engine
{
// The lane helpers below (gathering, scattering) are the same in either form of the kernel.
using namespace textureSse2;

// Returns the same static table of two function pointers on every call.
const TextureKernel& sse2TextureKernel() noexcept
{
    static constexpr TextureKernel kernel { &textureSse2::setScenes, &textureSse2::renderGroup };
    return kernel;
}
const WavetableQuads& staticWavetableQuads() noexcept
{
    // A function-local static is built once, on first use, with thread-safe initialisation
    // guaranteed by the language.
    static const WavetableQuads quads = []
    {
        const auto& tables = staticWavetable();
        WavetableQuads built {};
        for (int t = 0; t < wavetableCount; ++t)
        {
            const auto& low = tables[(size_t) t];
            // The top table pairs with itself, because min clamps t + 1 to the last index.
            const auto& high = tables[(size_t) std::min (t + 1, wavetableCount - 1)];
            for (int i = 0; i < wavetableSize; ++i)
            {
                // Index wraps, so the last entry's neighbour is entry 0.
                const auto next = (size_t) ((i + 1) % wavetableSize);
                built[(size_t) t][(size_t) i] = { { low[(size_t) i], low[next], high[(size_t) i], high[next] } };
            }
        }
        return built;
    }();
    return quads;
}

namespace
{
// Any set that resolves to something other than AVX-512 or AVX2 falls back to the SSE2 kernel.
const TextureKernel& chooseTextureKernel (InstructionSet set) noexcept
{
    switch (resolveInstructionSet (set))
    {
        case InstructionSet::avx512:
            return avx512TextureKernel();
        case InstructionSet::avx2:
            return avx2TextureKernel();
        case InstructionSet::best:
        case InstructionSet::sse2:
            break;
    }
    return sse2TextureKernel();
}
} // namespace

SideBySideTextures::SideBySideTextures (InstructionSet set) noexcept : kernel (&chooseTextureKernel (set)), quads (&staticWavetableQuads()) {}

void SideBySideTextures::beginCall (SynthVoice* const* voices, int count, const TextureCallValues& callValues, const MacroScene& scene,
                                    bool voiceScenesVary, bool modulationOff) noexcept
{
    call = &callValues;
    callScene = &scene;
    scenesVary = voiceScenesVary;
    // The group count is rounded up to whole groups and capped at 8: 10 voices give 3 groups, and
    // only the first 32 voices get lanes.
    groupCount = std::min (maxGroups, (count + textureLanes - 1) / textureLanes);

    std::array<TextureVoiceInput, textureLanes> callInputs;
    // Without voice scenes, every lane reads the call scene with default offsets and amplitude 0.
    callInputs.fill ({ &scene, {}, 0.0f });

    for (int n = 0; n < groupCount; ++n)
    {
        auto& g = groups[(size_t) n];
        // The last group may be partial: with 10 voices, group 2 holds 2.
        g.count = std::min (textureLanes, count - n * textureLanes);
        for (int i = 0; i < textureLanes; ++i)
            g.voices[(size_t) i] = voices[n * textureLanes + (i < g.count ? i : 0)];

        g.subPhase = gatherDouble (g, &SynthVoice::subPhase);
        g.shimmerPhase = gatherDouble (g, &SynthVoice::shimmerPhase);
        g.texturePhase = gatherDouble (g, &SynthVoice::texturePhase);
        g.auraPhaseA = gatherDouble (g, &SynthVoice::auraPhaseA);
        g.auraPhaseB = gatherDouble (g, &SynthVoice::auraPhaseB);
        g.sinePhase = gatherDouble (g, &SynthVoice::sinePhase);
        g.glowPhase = gatherDouble (g, &SynthVoice::glowPhase);
        g.tablePhase = gatherDouble (g, &SynthVoice::tablePhase);
        g.harmonicPhase = gatherDouble (g, &SynthVoice::harmonicPhase);
        g.noiseTexturePhase = gatherDouble (g, &SynthVoice::noiseTexturePhase);
        g.grainClock = gatherDouble (g, &SynthVoice::grainClock);
        g.airWalk = gather (g, &SynthVoice::airWalk);
        g.grainOffset = gather (g, &SynthVoice::grainOffset);
        g.nextGrainOffset = gather (g, &SynthVoice::nextGrainOffset);
        g.grainMorph = gather (g, &SynthVoice::grainMorph);
        g.nextGrainMorph = gather (g, &SynthVoice::nextGrainMorph);
        g.textureSmoothed = gather (g, &SynthVoice::textureSmoothed);
        const auto& v = g.voices;
        for (size_t k = 0; k < g.noiseState.size(); ++k)
            g.noiseState[k] = { _mm_set_ps (v[3]->textureNoiseState[k], v[2]->textureNoiseState[k], v[1]->textureNoiseState[k],
                                            v[0]->textureNoiseState[k]) };
        g.randomState = gatherRandomStates (g);

        g.seed = gather (g, &SynthVoice::voiceSeed);
        g.variation = gather (g, &SynthVoice::textureVariation);
        g.rateVariation = gather (g, &SynthVoice::textureRateVariation);
        // The sine and cosine of 0.6 × variation are formed in double per lane, then narrowed to
        // float.
        const SinCos variationTerm = sinCos (0.6 * toDouble (g.variation));
        g.variationSine = toFloat (variationTerm.sine);
        g.variationCosine = toFloat (variationTerm.cosine);

        // With fixed scenes the lanes' scenes are set once here; otherwise render sets them every
        // sample.
        if (! scenesVary)
            kernel->setScenes (g, callInputs.data(), callValues, scene);

        g.harmonicPartials.valid = false; // it points into the call's values
        // One gliding voice, that is one whose current pitch differs from its target, makes the
        // whole group unsteady.
        g.steady = modulationOff && ! scenesVary;
        for (int i = 0; i < g.count; ++i)
            g.steady = g.steady && g.voices[(size_t) i]->currentPitch == g.voices[(size_t) i]->targetPitch;
        g.samplesToReseed = 0;
    }
}

void SideBySideTextures::render (const bool* sounding, const TextureVoiceInput* inputs, float motionSignal, float* textures) noexcept
{
    // The harmonic texture's sines of 0.04 x and 0.18 x, shared by every voice, worked out anew only
    // when x moves (it stays at 0 while the modulation-off switch is set).
    if (! motionTermsValid || ! (motionTermsSignal == motionSignal))
    {
        // Written as !(a == b), the test also recomputes for a NaN signal, which never equals
        // itself.
        const double x = static_cast<double> (motionSignal);
        // _mm_set_pd fills its lanes from high to low, so lane 0 holds 0.04x and lane 1 holds
        // 0.18x.
        motionTerms = sinCos (D4 { _mm_set_pd (0.18 * x, 0.04 * x), _mm_setzero_pd() });
        motionTermsSignal = motionSignal;
        motionTermsValid = true;
    }
    const SinCos& msTerms = motionTerms;

    for (int n = 0; n < groupCount; ++n)
    {
        auto& g = groups[(size_t) n];
        const int first = n * textureLanes;
        bool lanesSounding[textureLanes] {};
        for (int i = 0; i < g.count; ++i)
            lanesSounding[i] = sounding[first + i];
        const M4 live = maskOf (lanesSounding[0], lanesSounding[1], lanesSounding[2], lanesSounding[3]);
        // A group with no sounding lane is skipped, and its state stays as it was.
        if (! any (live))
            continue;

        // A lane without a sounding voice reads a sounding lane's inputs; nothing of it comes back.
        int firstSounding = 0;
        // Ends, because the test above guaranteed at least one sounding lane.
        while (! lanesSounding[firstSounding])
            ++firstSounding;
        // Sounding lanes {no, yes, no, yes} give firstSounding 1 and inputOf = first + {1, 1, 1,
        // 3}.
        int inputOf[textureLanes];
        for (int i = 0; i < textureLanes; ++i)
            inputOf[i] = first + (lanesSounding[i] ? i : firstSounding);
        if (scenesVary)
        {
            std::array<TextureVoiceInput, textureLanes> laneInputs;
            for (int i = 0; i < textureLanes; ++i)
                laneInputs[(size_t) i] = inputs[inputOf[i]];
            kernel->setScenes (g, laneInputs.data(), *call, *callScene);
        }
        const F4 amp { _mm_set_ps (inputs[inputOf[3]].ampEnvelope, inputs[inputOf[2]].ampEnvelope, inputs[inputOf[1]].ampEnvelope,
                                   inputs[inputOf[0]].ampEnvelope) };

        alignas (16) float out[4];
        store (out, kernel->render (g, live, *call, *callScene, motionSignal, msTerms, *quads, amp));
        // Only sounding lanes write, so entries for silent voices keep whatever the caller left
        // there.
        for (int i = 0; i < g.count; ++i)
            if (lanesSounding[i])
                textures[first + i] = out[i];
    }
}

void SideBySideTextures::endCall() noexcept
{
    for (int n = 0; n < groupCount; ++n)
    {
        auto& g = groups[(size_t) n];
        // One bit per lane whose voice is still active: lanes 0 and 2 give 0b101.
        int stillActive = 0;
        for (int i = 0; i < g.count; ++i)
            if (g.voices[(size_t) i]->active)
                stillActive |= 1 << i;

        // Each scatter gets the mask, so lanes of voices that went inactive leave those voices
        // untouched.
        scatter (g, stillActive, &SynthVoice::subPhase, g.subPhase);
        scatter (g, stillActive, &SynthVoice::shimmerPhase, g.shimmerPhase);
        scatter (g, stillActive, &SynthVoice::texturePhase, g.texturePhase);
        scatter (g, stillActive, &SynthVoice::auraPhaseA, g.auraPhaseA);
        scatter (g, stillActive, &SynthVoice::auraPhaseB, g.auraPhaseB);
        scatter (g, stillActive, &SynthVoice::sinePhase, g.sinePhase);
        scatter (g, stillActive, &SynthVoice::glowPhase, g.glowPhase);
        scatter (g, stillActive, &SynthVoice::harmonicPhase, g.harmonicPhase);
        scatter (g, stillActive, &SynthVoice::noiseTexturePhase, g.noiseTexturePhase);
        scatter (g, stillActive, &SynthVoice::grainClock, g.grainClock);
        scatter (g, stillActive, &SynthVoice::airWalk, g.airWalk);
        scatter (g, stillActive, &SynthVoice::grainOffset, g.grainOffset);
        scatter (g, stillActive, &SynthVoice::nextGrainOffset, g.nextGrainOffset);
        scatter (g, stillActive, &SynthVoice::grainMorph, g.grainMorph);
        scatter (g, stillActive, &SynthVoice::nextGrainMorph, g.nextGrainMorph);
        scatter (g, stillActive, &SynthVoice::textureSmoothed, g.textureSmoothed);
        alignas (16) float noise[6][4];
        for (size_t k = 0; k < g.noiseState.size(); ++k)
            store (noise[k], g.noiseState[k]);
        // Lanes past count are never written back, so a repeated first voice is not overwritten by
        // its copies.
        for (int i = 0; i < g.count; ++i)
            if (((stillActive >> i) & 1) != 0)
                for (size_t k = 0; k < g.noiseState.size(); ++k)
                    g.voices[(size_t) i]->textureNoiseState[k] = noise[k][i];
    }
    // Clearing the count makes a render without a fresh beginCall process no groups.
    groupCount = 0;
}
} // namespace engine
