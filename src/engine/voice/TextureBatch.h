#pragma once

#include "engine/lanes/InstructionSets.h"
#include "engine/lanes/Lanes.h"
#include "engine/voice/EngineLayers.h"
#include "engine/voice/HeldVoices.h"
#include "engine/voice/TextureLayers.h"

#include <array>
#include <memory>

// The texture layers of a render call's voices side by side in lanes: four in SSE2 registers, eight
// in AVX2 registers and sixteen in AVX-512 registers where the processor has them. A voice keeps its lane from the call's
// start to its end, and the lanes hold the texture state in between, so that a sample moves into
// the voices only what other stages read (the shared phases and the random state). Each voice's
// texture state comes out as renderTextures gives it, bit for bit; its texture value within float
// rounding, as the lanes work out what only sounds in single precision (see TextureKernelBody.h).
namespace engine
{
constexpr int textureLanes = 4;

// The static wavetable laid out for reads four lanes at a time: for table t and index i, the values
// at i and i + 1 of table t and of the table above it (t itself for the top one).
struct alignas (16) WavetableQuad
{
    float value[4];
};
using WavetableQuads = std::array<std::array<WavetableQuad, wavetableSize>, wavetableCount>;

// Built once, on first use: the texture lanes fetch it when they are made, before any audio.
const WavetableQuads& staticWavetableQuads() noexcept;

// Which texture phases other stages touch within a call: the engine layers step the table phase
// of the voices whose table generator runs and read the sub phase in one layer mode, and the
// output steps read the texture phase (the held output lanes from the textures' own row, the
// one-voice form from the voices). A phase they touch goes to and from the voices every sample;
// one they leave alone stays in the lanes until the call's end.
struct TexturePhaseSharing
{
    bool tablePhase = true, subPhase = true, texturePhase = true;
};

// The sharing of a call whose engine layers run (`layersRun`) with `layers`: the table phase
// wherever some pattern of active layers runs the table generator, the sub phase in the second
// layer's sub mode.
inline TexturePhaseSharing texturePhaseSharing (const EngineLayerCallValues& layers, bool layersRun) noexcept
{
    TexturePhaseSharing sharing { false, false, true };
    if (! layersRun)
        return sharing;
    for (const auto& needs : layers.needs)
        sharing.tablePhase = sharing.tablePhase || needs.table;
    sharing.subPhase = layers.modes[1] == 4;
    return sharing;
}

// Rows of the call's voices' brightness and filter followers by call index, which the voices'
// control steps keep current for every sounding voice before the textures' sample (at least
// SideBySideTextures::maxVoices entries readable). Null where the textures read the voices' own fields.
struct TextureFollowerRows
{
    const float* brightness = nullptr;
    const float* filter = nullptr;
};

// What one voice brings to its texture sample besides its own state.
struct TextureVoiceInput
{
    const MacroScene* voiceScene = nullptr; // V
    TextureGainOffsets offsets;
    float ampEnvelope = 0.0f;               // a
};

// The texture layers of a call's voices, in one instruction set: a batch of lane groups made once
// (createBatch, off the audio thread), and the call's steps on it as SideBySideTextures describes
// them. The baseline form runs four voices to a group, the AVX2 form eight and the AVX-512 form
// sixteen (Full mode's voices in one group); every form gives the same bits.
struct TextureKernel
{
    void* (*createBatch)();
    void (*destroyBatch) (void* batch) noexcept;
    void (*beginCall) (void* batch, SynthVoice* const* voices, int count, const TextureCallValues& call, const MacroScene& callScene,
                       bool scenesVary, TextureInputs movingInputs, bool modulationOff, TexturePhaseSharing sharing, TextureFollowerRows followers,
                       SharedVoiceRows voiceRows, double* texturePhases) noexcept;
    void (*render) (void* batch, const bool* sounding, const TextureVoiceInput* inputs, float motionSignal, float* textures) noexcept;
    void (*endCall) (void* batch) noexcept;
};

// The kernel compiled for the x86-64 baseline, for processors with AVX2 and for those with
// AVX-512 (only to be run where instructionSetSupported says so).
const TextureKernel& sse2TextureKernel() noexcept;
const TextureKernel& avx2TextureKernel() noexcept;
const TextureKernel& avx512TextureKernel() noexcept;

class SideBySideTextures
{
public:
    // A call holds up to maxGroups x textureLanes voices.
    static constexpr int maxGroups = 8;
    static constexpr int maxVoices = maxGroups * textureLanes;

    static constexpr int reseedInterval = 32;

    // Makes the lane groups (allocates: not on the audio thread).
    explicit SideBySideTextures (InstructionSet set = InstructionSet::best);

    // At the entry of a render call that runs the textures: `voices` are the call's voices in
    // order. With `scenesVary` (voice routes exist) every sample brings each voice's scene and
    // offsets; without, every voice reads the call's scene and no offsets for the whole call.
    // `movingInputs` are the inputs that may move from sample to sample with `scenesVary`: each
    // other one must be the same for every voice and sample of the call (the lanes read it once).
    // `modulationOff` says that the motion signal and the voices' slow drift read 0 all call long;
    // `sharing` which phases other stages touch between two samples; `followers` where the
    // followers are read, if not from the voices; `voiceRows` the call's rows that hold the voices'
    // random states and sine phases all call long (at least maxVoices entries each, 64-byte
    // aligned), if those do not stay in the voices.
    void beginCall (SynthVoice* const* voices, int count, const TextureCallValues& call, const MacroScene& callScene, bool scenesVary,
                    TextureInputs movingInputs, bool modulationOff, TexturePhaseSharing sharing = {}, TextureFollowerRows followers = {},
                    SharedVoiceRows voiceRows = {}) noexcept;

    // One sample: for each call voice i with `sounding[i]`, its T into textures[i].
    void render (const bool* sounding, const TextureVoiceInput* inputs, float motionSignal, float* textures) noexcept;

    // At the end of the call: the lanes' state back into the voices still active.
    void endCall() noexcept;

    // While a call is open: its voices' texture phases by call index, as they stand after the
    // last sample (all maxVoices entries readable, 64-byte aligned; past the call's voices they
    // hold no voice's phase). The voices' own fields follow only where the sharing asked for
    // them. Null outside a call.
    const double* texturePhases() const noexcept { return open ? texturePhaseRow.data() : nullptr; }

private:
    const TextureKernel* kernel;
    std::unique_ptr<void, void (*) (void*) noexcept> batch;
    alignas (64) std::array<double, maxVoices> texturePhaseRow {};
    bool open = false;
};
} // namespace engine
