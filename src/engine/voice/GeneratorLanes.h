#pragma once

#include "engine/lanes/InstructionSets.h"
#include "engine/voice/EngineLayerWeightLanes.h"
#include "engine/voice/EngineLayers.h"
#include "engine/voice/SynthVoice.h"

#include <array>
#include <cstdint>

// The modal and utility generators of a render call's voices held lane-major for the whole call:
// their phases, the rotating sine pairs and the step caches, one lane per call voice, advanced
// for all of the sample's voices together. Every lane takes the double and float operations of
// the one-voice form (renderEngineLayerParts with its GeneratorSines) in the same order, with the
// same reseed conditions and wraps, so each output and phase comes out bit for bit as there.
namespace engine
{
constexpr int maxGeneratorLanes = 32;

// Columns of the lane arrays: the modal partials 1-3 and the utility sine. Pair 0 (columns 0 and
// 1) and pair 1 (columns 2 and 3) are the two RotatingSinePairs of the one-voice form.
struct GeneratorLaneState
{
    static constexpr int columns = 4;
    using Column = double[maxGeneratorLanes];

    alignas (64) Column phase[columns] {};      // the voices' generator phases while held
    alignas (64) Column step[columns] {};       // the step cache's steps (modal 3 is 0 in the reduced tier)
    alignas (64) Column pairPhase[columns] {};  // RotatingSinePair::phase
    alignas (64) Column pairStep[columns] {};   // RotatingSinePair::step
    alignas (64) Column sine[columns] {}, cosine[columns] {}, stepSine[columns] {}, stepCosine[columns] {};
    // The step sines are taken when a pair first rotates by a step, not when it reseeds with it:
    // under moving modulation the steps change every sample and most never turn a pair. Bit l of
    // stepSinesOwed[pair] set: the pair's stepSine and stepCosine in lane l are still to be taken
    // from owedStep (the step the one-voice form took them from when it reseeded), before any
    // rotation reads them. Every rotation reads the same values as the one-voice form's.
    alignas (64) Column owedStep[columns] {};
    std::uint32_t stepSinesOwed[2] {};
    alignas (64) double rotations[2][maxGeneratorLanes] {}; // per pair, as doubles: whole numbers 0..32
    alignas (64) float modal[maxGeneratorLanes] {}, utility[maxGeneratorLanes] {}; // the sample's outputs

    // The lanes whose steps the kernel forms afresh before it moves the phases (bit l of
    // freshSteps), from the inputs of fillGeneratorSteps in the one-voice form: the voice's pitch,
    // the pitch factors of the modal and utility generators, the voice's two walks, and the call's
    // time step. Under moving modulation every voice's steps change every sample.
    alignas (64) double stepPitch[maxGeneratorLanes] {};
    alignas (64) float modalFactor[maxGeneratorLanes] {}, utilityFactor[maxGeneratorLanes] {};
    alignas (64) float walk1[maxGeneratorLanes] {}, walk2[maxGeneratorLanes] {};
    std::uint32_t freshSteps = 0;
    double timeStep = 0.0;

    // The sample's inputs: bit l set where lane l's modal (utility) generator runs.
    std::uint32_t modalRuns = 0, utilityRuns = 0;
    // The kernel's answers: bit l set where pair 0 (1) left its sines of the sample in the lanes
    // (rotated on, or reseeded inside the series' range), and where lane l's outputs are still to
    // be taken one voice at a time (a reseed beyond that range, or a utility sine from the series).
    std::uint32_t rotatedFirst = 0, rotatedSecond = 0, oneVoice = 0;

    bool reducedModal = false;
    float modalLevel = 0.0f, utilityLevel = 0.0f;
};

// Advances the first `laneCount` lanes by one sample (see GeneratorLaneState).
using GeneratorLaneKernel = void (*) (GeneratorLaneState&, int laneCount) noexcept;
GeneratorLaneKernel generatorLaneKernelFor (InstructionSet set) noexcept;

class HeldGeneratorLanes
{
public:
    explicit HeldGeneratorLanes (InstructionSet set = InstructionSet::best) noexcept : kernel (generatorLaneKernelFor (set)) {}

    // The call's voices in order; from here on only the lanes hold their generator phases.
    void beginCall (SynthVoice* const* voices, int count) noexcept;
    bool holding() const noexcept { return open; }

    // The parts of the voice's layer sample in call lane `lane`: renderEngineLayerParts's parts
    // with the modal and utility outputs left at 0 and the generators that run named in modalRuns
    // and utilityRuns, for render to run. `mod` is the voice's modulation of the sample.
    EngineLayerParts voiceParts (int lane, const SynthVoice& voice, float oscillator, const EngineLayerCallValues& call,
                                 EngineLayerWeightLanes weights, const EngineLayerModulation& mod) noexcept;

    // After every sounding voice's voiceParts of the sample: the generators that run, all lanes
    // together. Fills the modal and utility outputs of each part, parts[j] being the one voiceParts
    // gave for call lane callLanes[j], as renderEngineLayerParts gives them.
    void render (const int* callLanes, EngineLayerParts* const* parts, int count, const EngineLayerCallValues& call) noexcept;

    // The phases back into the call's voices that are still active.
    void endCall() noexcept;

private:
    GeneratorLaneKernel kernel;
    GeneratorLaneState state;
    // Each lane's step key (the one-voice form's cache; its steps are formed in the lanes instead).
    std::array<GeneratorStepCache, maxGeneratorLanes> steps {};
    std::array<SynthVoice*, maxGeneratorLanes> laneVoices {};
    int voiceCount = 0;
    std::uint32_t pendingModal = 0, pendingUtility = 0; // the sample's runs so far, bit l for lane l
    std::uint32_t pendingSteps = 0;                     // the sample's lanes with fresh steps so far
    bool open = false;

    // Out of line: only a voice whose pitch or modulation moved since its last sample comes here.
    [[gnu::noinline]] void takeStepInputs (int lane, const SynthVoice& voice, const EngineLayerCallValues& call,
                                           const EngineLayerModulation& mod) noexcept;
};

} // namespace engine
