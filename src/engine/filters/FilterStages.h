#pragma once

#include "engine/MacroScene.h"
#include "engine/lanes/InstructionSets.h"
#include "engine/sound/PresetRecord.h"
#include "engine/voice/SynthVoice.h"

#include <array>
#include <cstdint>
#include <limits>

// The voice's drive stage and its three filter stages, the control-rate filter update that feeds
// them, and the master output's step limit.
namespace engine
{
// Selections of the three filter stages, each limited to 0..3; 0 is "Off" in every stage.
enum class FirstFilterStage { off, stateVariable, ladder, ripple };
enum class SecondFilterStage { off, lowPass, bandPass, highPass };
enum class ThirdFilterStage { off, clip, ladderTone, allpass };

// The drive stage and the chain's closing saturation for one drive amount, worked out once per
// render call rather than per sample.
struct DriveShape
{
    float amount = 0.0f;            // d, 0..1
    float blend = 0.0f;             // 0.65 d; at 1e-4 or below the drive stage passes its input
    float gain = 1.0f;              // 1.15 d + 1
    float normaliser = 0.0f;        // tanh(gain): full scale stays full scale
    float saturationGain = 0.85f;   // 0.6 d + 0.85
    float saturationBlend = 0.15f;  // 0.4 d + 0.15
};

DriveShape makeDriveShape (float drive) noexcept;

// What the drive and filters read that is fixed for one render call.
struct VoiceFilterCallValues
{
    double sampleRate = 44100.0;
    FirstFilterStage firstStage = FirstFilterStage::off;
    SecondFilterStage secondStage = SecondFilterStage::off;
    ThirdFilterStage thirdStage = ThirdFilterStage::off;
    bool bypass = false;
    float resonanceCeiling = 2.35f; // rmax of the filter model
    DriveShape drive;               // of clamp01 of the scene's normalised drive
    float cutoffMacro = 1.0f;       // the macros' factor on the cutoff
    float cutoff = 20000.0f, resonance = 0.0f;
    float keyTrack = 0.0f;          // clamp01 of "filterKeyTrack"
    float envelopeAmount = 0.0f, brightAmount = 0.0f, riseAmount = 0.0f; // "filterEnvAmount", "env2Amount", "env2Rate"
    float internalMotion1 = 0.0f;   // clamp01
    float slowDriftAmount = 0.0f;   // clamp01
    float shapedAether = 0.0f, shapedMotion = 0.0f, motionBipolar = 0.0f; // call scene
    bool breathe = false;
    float restingTargetResonance = 0.01f; // the resonance target while the motion signal reads 0
};

VoiceFilterCallValues makeVoiceFilterCallValues (const PresetRecord& settings, const MacroScene& callScene, double sampleRate) noexcept;

// The target the voices' smoothed resonance eases towards at a control step; only the motion
// signal moves it within a render call.
float filterTargetResonance (const VoiceFilterCallValues& call, float motionSignal) noexcept;

// The resonance ceiling of "filterModel": 2.35 for "SVF", 1.65 for "Ladder".
float resonanceCeiling (int filterModel) noexcept;

// What the control-step filter update reads for one voice sample.
struct FilterControlInputs
{
    float lfo2 = 0.0f, lfo3 = 0.0f;           // depth-scaled LFO values of the sample
    float random1 = 0.0f, random2 = 0.0f;     // depth-scaled random outputs r1, r2
    float motionSignal = 0.0f;                // ms
    float thirdEnvelope = 0.0f;               // the voice's e3s
    float filterEnvelope = 0.0f;              // the filter ADSR's output f of this sample
    float voiceShapedTone = 0.0f, voiceShapedAir = 0.0f; // of the voice scene
    float amountOffset = 0.0f, brightOffset = 0.0f, riseOffset = 0.0f; // voice offsets of targets 63, 65, 66
    double driftPhase = 0.0;                  // the engine's resonance-drift phase
};

// The key-tracking factor of one voice's cutoff, kept with the note it was raised for: a voice's
// note stands still for the whole render call, so its control steps need the power only once.
struct KeyTrackCache
{
    juce::int32 note = std::numeric_limits<juce::int32>::min(); // no voice plays this note
    float factor = 1.0f;
};

// At control steps outside the reduced tier: eases the voice's cutoff and resonance towards their
// targets and sets the state-variable filters of the stages the chain will run. `keyTrack` belongs
// to the voice and to the `call` values it was filled under.
void updateFilterControlStep (SynthVoice& voice, const VoiceFilterCallValues& call, const FilterControlInputs& in,
                              KeyTrackCache& keyTrack) noexcept;
void updateFilterControlStep (SynthVoice& voice, const VoiceFilterCallValues& call, const FilterControlInputs& in) noexcept;

// The drive stage: a tanh blend that grows with the drive amount; inaudible drive passes x.
float applyDrive (float x, const DriveShape& drive) noexcept;

// Drive, then (unless bypassed) the three filter stages and the closing saturation: the step
// that turns the voice sum into the filtered voice sample. `lfo3` sweeps the third stage's
// all-pass. This one-voice form is the plain reference of the side-by-side form below.
float renderDriveAndFilters (SynthVoice& voice, float x, const VoiceFilterCallValues& call, float lfo3) noexcept;

// The same step for the sums of `count` voices, each bit for bit as on its own: four voices to an
// SSE2 register, eight to an AVX2 one and sixteen to an AVX-512 one, and the registers stage by
// stage, so that one group's saturators work while another's wait on their inputs. Up to
// maxFilterLanes voices go side by side. The side-by-side form is compiled for each instruction
// set, each giving the same bits.
constexpr int maxFilterLanes = 32;
void renderDriveAndFilters (SynthVoice* const* voices, float* sums, int count, const VoiceFilterCallValues& call, float lfo3,
                            InstructionSet set = InstructionSet::best) noexcept;

// The state the drive and filter chain keeps of each voice, lane-major: entry [i][l] is item i of
// lane l's voice (the voice's ladderState, ladderSaturated, ladderCache and rippleState, and the
// first and second state of its main and second state-variable filter), so that four, eight or
// sixteen lanes load and store as a whole (every row starts on a 64-byte boundary).
struct alignas (64) FilterLaneState
{
    static constexpr int lanes = maxFilterLanes;
    float ladderState[4][lanes];
    float ladderSaturated[4][lanes];
    float ladderCache[4][lanes];
    float rippleState[11][lanes];
    float mainFilter[2][lanes];
    float secondFilter[2][lanes];

    // The control step's part while the lanes hold it (HeldFilterLanes::holdControl); otherwise the
    // voices hold it and the chain reads it from them. Each voice's smoothed cutoff and resonance,
    // the cutoff, resonance, g, h and r2 of its main [0] and second [1] state-variable filter,
    // the lanes whose filter is a band-pass or a high-pass (the others are low-passes), and what
    // the step reads of a voice that stands still for a render call.
    float smoothedCutoff[lanes], smoothedResonance[lanes];
    float stateVariable[2][5][lanes];
    float velocity[lanes], velocityToFilter[lanes], cutoffVariation[lanes], keyFactor[lanes];
    std::uint32_t bandPassLanes[2], highPassLanes[2];
    bool controlHeld = false;
};

// Rows of FilterLaneState::stateVariable[f].
enum StateVariableRow { svCutoff, svResonance, svG, svH, svR2 };

// What the control step's filter part (updateFilterControlStep) works out once for all of a
// sample's voices without voice routes, for the lanes that take it side by side; each term is the
// one-voice form's, in its order.
struct FilterControlLaneValues
{
    std::uint32_t running = 0;      // the lanes to step
    double sampleRate = 44100.0;    // the state-variable filters' own
    const float* thirdEnvelopes = nullptr; // each lane's e3s
    float cutoffBase = 0.0f;        // cutoff macro * cutoff * LFO factor
    float lfoFactor = 1.0f;
    float envelopeDepth = 0.0f;
    float brightTerm = 0.0f;        // (0.18 tone + 0.18 + 0.08 air) * bright
    float aetherVelocity = 0.0f;    // 0.3 * shaped aether
    float randomTerm = 0.0f;        // 0.06 r1
    float lfoMotion = 0.0f, driftMotion = 0.0f, signalMotion = 0.0f; // the motion's terms
    bool breathe = false;
    double breathPhase = 0.0;       // 0.52 * drift phase
    float targetResonance = 0.01f, resonanceCeiling = 2.35f;
    float mainCeiling = 20000.0f, secondCeiling = 20000.0f; // of limitFilterCutoff
    float secondEnvelopeScale = 0.0f, secondScale = 0.0f;   // 1.55 bright + 0.75, 0.3 aether + 0.8
    bool bypass = false, mainStateVariable = false;
    SecondFilterStage secondStage = SecondFilterStage::off;
};

// The voice's chain state into lane `lane`, and back.
void gatherFilterLane (FilterLaneState& state, int lane, const SynthVoice& voice) noexcept;
void scatterFilterLane (const FilterLaneState& state, int lane, SynthVoice& voice) noexcept;

// The drive and filter chain's state of a render call's voices held in lanes from the call's
// start to its end, so that a sample moves nothing between the voices and the lanes but the
// sums. Each voice's sample and state come out bit for bit as the one-voice
// renderDriveAndFilters gives them.
class HeldFilterLanes
{
public:
    explicit HeldFilterLanes (InstructionSet set = InstructionSet::best) noexcept;

    // The call's voices in order; from here on only the lanes hold their chain state.
    void beginCall (SynthVoice* const* voices, int count) noexcept;

    bool holding() const noexcept { return open; }

    // From here to the call's end (or a lane's release) the lanes also hold what the control step
    // moves of their voices: the smoothed cutoff and resonance and the state-variable filters'
    // settings, which from then on only controlStep sets. Gives false, and holds nothing more,
    // where the lanes hold no call or their filters differ in sample rate.
    bool holdControl (const VoiceFilterCallValues& call) noexcept;
    bool holdingControl() const noexcept { return state.controlHeld; }

    // The control step's filter part, once holdControl has given true, for the lanes in `sounding`
    // (the call's voice l is lane l), lane l with the third envelope laneThirdEnvelopes[l]
    // (maxFilterLanes entries): each comes out as updateFilterControlStep leaves it. Gives the
    // lanes of `sounding` the lanes no longer hold, for the one-voice form.
    std::uint32_t controlStepLanes (std::uint32_t sounding, const float* laneThirdEnvelopes, FilterControlLaneValues values) noexcept;

    // One sample of the call's voices that sound (the call's voice l is lane l): `sounding` has
    // bit l set for each lane that sounds, whose sum is laneSums[l]; laneSums (maxFilterLanes
    // entries, 64-byte aligned) is filtered in place. The other entries are overwritten with what
    // is left of the lanes that do not sound. A call voice left out while still active gets its
    // state back at once and from then on takes the one-voice form.
    void renderLanes (std::uint32_t sounding, float* laneSums, const VoiceFilterCallValues& call, float lfo3) noexcept;

    // The lanes' state back into the call's voices that are still active and still held.
    void endCall() noexcept;

private:
    using Kernel = void (*) (FilterLaneState&, SynthVoice* const*, int, float*, std::uint32_t, const VoiceFilterCallValues&, float);
    using ControlKernel = void (*) (FilterLaneState&, SynthVoice* const*, int, const FilterControlLaneValues&);
    void release (int lane) noexcept;
    void giveBack (int lane) noexcept;

    Kernel kernel;
    ControlKernel controlKernel;
    FilterLaneState state;
    std::array<SynthVoice*, maxFilterLanes> laneVoices {}; // past voiceCount: the last voice again
    int voiceCount = 0;
    std::uint32_t released = 0; // bit l: lane l's voice has its state back
    bool open = false;
    double controlRate = 0.0; // the sample rate of every held filter while the lanes hold the control step
    alignas (64) float laneThirds[maxFilterLanes] {};
};

// Saturating four-pole ladder. `use` 0 (first stage) and 1 (third stage) keep their own
// coefficient caches but share the voice's four states.
float ladderFilter (SynthVoice& voice, float x, float cutoff, float resonance, int use, double sampleRate) noexcept;

// First-order all-pass; the two states are updated in place.
float allpass1 (float x, float coefficient, float& lastInput, float& lastOutput) noexcept;

// The master stage's output step limit: bounds the step from the previous output sample to 0.14
// when `limitActive` (outside the reduced tier) and remembers the result either way.
float limitOutputStep (float sample, float& lastOutput, bool limitActive) noexcept;
} // namespace engine
