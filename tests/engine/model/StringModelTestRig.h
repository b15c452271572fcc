#pragma once

#include "engine/MacroScene.h"
#include "engine/model/StringModel.h"
#include "engine/sound/PresetRecord.h"
#include "engine/voice/SynthVoice.h"

#include <memory>

// A voice driven by the string model alone, the way the render loop drives it: the test sets the
// voice's note fields by hand and the rig advances age (and holds the envelopes) per sample.
struct StringModelRig
{
    explicit StringModelRig (double rate = 44100.0, double pitch = 220.0) : sampleRate (rate)
    {
        voice->active = true;
        voice->note = 57;
        voice->velocity = 0.8f;
        voice->currentPitch = pitch;
        voice->targetPitch = pitch;
        voice->randomState = 0x1234567u;
        voice->writeA = 1000;
        voice->writeB = 3000;

        scene.shapedTone = 0.5f;
        scene.shapedMotion = 0.5f;
        scene.shapedBody = 0.5f;
        scene.shapedSpace = 0.5f;
        scene.shapedAir = 0.5f;
        scene.shapedWarmth = 0.5f;
    }

    stringmodel::ModelInputs inputs() const { return stringmodel::gatherModelInputs (settings, scene, offsets); }

    stringmodel::SampleInputs sampleInputs() const
    {
        stringmodel::SampleInputs s;
        s.ampEnvelope = ampEnvelope;
        s.thirdEnvelope = thirdEnvelope;
        s.sampleRate = sampleRate;
        s.modeCount = modeCount;
        return s;
    }

    // One sample of the plain form: the records rebuilt from scratch.
    float renderSample()
    {
        const auto in = inputs();
        const auto records = stringmodel::buildModelRecords (in);
        const float out = stringmodel::renderModelSample (*voice, in, records, sampleInputs());
        voice->age += 1.0 / sampleRate;
        return out;
    }

    std::unique_ptr<SynthVoice> voice = std::make_unique<SynthVoice>();
    PresetRecord settings;
    MacroScene scene;
    std::array<float, stringmodel::numModelParameters> offsets {};
    double sampleRate;
    float ampEnvelope = 1.0f;
    float thirdEnvelope = 0.5f;
    int modeCount = 4;
};

// Settings that ask the string loop for more gain than its ceiling lets through (the loop gain
// before the clamp is above 1.05): a bowed exciter on a bowed string, warmth, exciter tone and
// bridge at 1, no damping and no air. A model held to them rings at its ceiling.
inline void askForMoreThanTheLoopGainCeiling (PresetRecord& settings, MacroScene& scene)
{
    settings.aether = stringmodel::typeIndexToValue (stringmodel::ExciterType::bow);
    settings.drift = stringmodel::typeIndexToValue (stringmodel::StringType::bowed);
    settings.halmoExciterTone = 1.0f;
    settings.halmoExciterBridge = 1.0f;
    settings.halmoExciterDamping = settings.halmoExciterBlur = settings.halmoStringDamping = 0.0f;
    settings.air = settings.slowDriftAmount = 0.0f;
    scene.shapedWarmth = 1.0f;
    scene.shapedAir = 0.0f;
}
