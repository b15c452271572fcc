#pragma once

#include "engine/lanes/InstructionSets.h"
#include "engine/voice/SynthVoice.h"

#include <array>
#include <cstdint>

namespace engine
{
constexpr int maxOutputLanes = 32;

// What a render call's voices share in the last steps of their chain (the ones after the
// texture layers): the wobble, fade-in, pan and side signal coefficients, the pan wobble's depth
// (0.18 times the scene's shaped drift), the width offset and the scene's shaped width and motion
// of a voice without routes, and whether the scene breathes and the tier mixes mono.
struct VoiceOutputCallValues
{
    float wobbleAmount = 0.0f;
    float fadeInStep = 0.0f;
    float panCoefficient = 0.0f;
    float sideCoefficient = 0.0f;
    float sideDepthBase = 0.0f;
    float slowDriftPan = 0.0f;
    float panWobbleDepth = 0.0f;
    float widthOffset = 0.0f;
    float shapedWidth = 0.0f;
    float shapedMotion = 0.0f;
    bool breathes = false;
    bool mono = false;
};

// What one sample shares: the breathing tremolo's phase, 0.61 times the drift phase (the pan
// wobble's share of it), the motion signal, and where the texture layers hold the call's texture
// phases in lanes, their row (entry l lane l's, maxOutputLanes entries, 64-byte aligned); without
// it each lane reads its voice's own.
struct VoiceOutputSampleValues
{
    double breathePhase = 0.0;
    double panDrift = 0.0;
    float motion = 0.0f;
    const double* texturePhases = nullptr;
    // Where the voices' control lanes hold the call's levels, their row (entry l lane l's,
    // maxOutputLanes entries, 64-byte aligned); without it each lane reads what setInputs put in.
    const float* levels = nullptr;
};

// The output steps' state of a call's voices, lane-major: entry [l] belongs to lane l's voice,
// every row starts on a 64-byte boundary, so four, eight or sixteen lanes load and store whole.
struct alignas (64) VoiceOutputLaneState
{
    static constexpr int lanes = maxOutputLanes;

    // Held for the call, the voices' own fields meanwhile stale.
    float fadeIn[lanes];
    float stealCarry[lanes];
    float dcInput[lanes];
    float dcOutput[lanes];
    float panPosition[lanes];
    float sideSignal[lanes];

    // Fixed for the call: panOffset + voiceSeed, voiceSeed, 2.3 voiceSeed, the voice's breathing phase.
    float spread[lanes];
    alignas (64) double seed[lanes];
    double panSeed[lanes];
    double breatheOffset[lanes];

    // Each sample's inputs, put in by the render before the texture layers run: the filtered
    // voice sample, the level, the slow drift, and (for voice routes) the width offset and the
    // voice scene's shaped width and motion.
    alignas (64) float sum[lanes];
    float level[lanes];
    float slowDrift[lanes];
    float widthOffset[lanes];
    float shapedWidth[lanes];
    float shapedMotion[lanes];

    // Each lane's share of the sample's left and right output, before the voices are added up.
    float toLeft[lanes];
    float toRight[lanes];
};

// The output steps of a render call's voices (from the wobble to the pan and side signal, and the
// mix into left and right) with their state held in lanes from the call's start to its end. Four
// voices go to an SSE2 register, eight to an AVX2 one and sixteen to an AVX-512 one, the narrowest
// that holds the call's voices; each voice's output and state come out bit for bit as the
// one-voice form (Engine::finishVoiceSample, mixVoiceOutputs) gives them, in
// every form.
class HeldOutputLanes
{
public:
    explicit HeldOutputLanes (InstructionSet set = InstructionSet::best) noexcept;

    // The call's voices in order; from here on only the lanes hold their output state. Lanes
    // count at most maxOutputLanes.
    void beginCall (SynthVoice* const* voices, int count, const VoiceOutputCallValues& call) noexcept;

    bool holding() const noexcept { return open; }

    // A sample's inputs of the call's voice `lane`, before render. Each stays until it is set
    // again; the slow drift starts the call at 0.
    void setInputs (int lane, float sum, float level, float slowDrift) noexcept
    {
        state.sum[lane] = sum;
        state.level[lane] = level;
        state.slowDrift[lane] = slowDrift;
    }
    void setSum (int lane, float sum) noexcept { state.sum[lane] = sum; }
    void setLevel (int lane, float level) noexcept { state.level[lane] = level; }
    void setSlowDrift (int lane, float slowDrift) noexcept { state.slowDrift[lane] = slowDrift; }
    // The lanes' filtered voice samples of the sample (entry l lane l's, maxOutputLanes entries,
    // 64-byte aligned): the held filter lanes, which number the call's voices as these lanes do,
    // filter them in place here, so they reach render without a copy.
    float* sums() noexcept { return state.sum; }
    // Under voice routes: the voice's width offset and its scene's shaped width and motion (the
    // call's own otherwise, put in at beginCall).
    void setShape (int lane, float widthOffset, float shapedWidth, float shapedMotion) noexcept
    {
        state.widthOffset[lane] = widthOffset;
        state.shapedWidth[lane] = shapedWidth;
        state.shapedMotion[lane] = shapedMotion;
    }

    // One sample of the lanes in `finishing` (bit l for lane l): each with its texture value
    // textures[l] (an array of maxOutputLanes), mixed in lane order into `left` and `right`. Lanes
    // left out have ended, and stay out for the rest of the call.
    void render (std::uint32_t finishing, const float* textures, const VoiceOutputSampleValues& sample, float& left, float& right) noexcept;

    // The lanes' state back into the call's voices that are still active.
    void endCall() noexcept;

    using Kernel = void (*) (VoiceOutputLaneState&, SynthVoice* const*, int, std::uint32_t, const float*, const VoiceOutputCallValues&,
                             const VoiceOutputSampleValues&, float&, float&);

private:
    Kernel kernel;
    VoiceOutputLaneState state;
    VoiceOutputCallValues callValues;
    std::array<SynthVoice*, maxOutputLanes> laneVoices {}; // past voiceCount: the last voice again
    int voiceCount = 0;
    bool open = false;
};
} // namespace engine
