#include "core/PluginProcessor.h"

void QuoraneHalmoAudioProcessor::applyPresetToParameters (const PresetRecord& record)
{
    currentPreset = { -1, false, record.name, record.category };

    // Integers travel as floats; the parameter's range clamps them and puts them on its grid.
    for (const auto* field : getPresetFieldsInApplyOrder())
    {
        if (field->holdsToggle())
            setParameterBool (field->id, field->toggleIn (record));
        else
            setParameterValue (field->id, field->parameterValueIn (record));
    }

    // After the last write, so the block that takes the reset already snapshots the whole sound.
    requestEngineReset (record.seed);
}

// Read from the parameters, not from the audio thread's snapshot: the snapshot follows the
// parameters only when a block runs, so a capture between an apply and the next block (a host
// not playing, or two generator steps in a row) would otherwise mix two sounds.
PresetRecord QuoraneHalmoAudioProcessor::capturePresetFromParameters() const
{
    PresetRecord sound;
    readSoundFromParameters (sound);
    sound.seed = getPendingSeed();
    return sound;
}
