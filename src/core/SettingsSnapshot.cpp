#include "core/PluginProcessor.h"

#include "core/OutputLevel.h"
#include "engine/sound/ModulationVocabulary.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int numBodyTypes = 7;
constexpr int maxUnisonVoices = 16;

// The engine holds these fixed whatever the parameters say; the parameters stay only so that
// presets keep carrying them.
bool isHeldBySnapshot (const PresetField& field)
{
    for (const char* id : { "lfo1Target", "lfo2Target", "lfo2Enabled" })
        if (std::strcmp (field.id, id) == 0)
            return true;
    return false;
}

// A choice as its parameter object gives it: the item the normalised value stands for.
int readChoice (juce::RangedAudioParameter& parameter)
{
    return juce::roundToInt (parameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getValue())));
}
} // namespace

void QuoraneHalmoAudioProcessor::bindSnapshotSources()
{
    snapshotSources.clear();
    snapshotSources.reserve (getPresetFields().size());

    for (const auto& field : getPresetFields())
    {
        if (isHeldBySnapshot (field))
            continue;

        SnapshotSource source;
        source.field = &field;

        switch (field.kind)
        {
            case PresetFieldKind::choice:
            case PresetFieldKind::routeSource:
            case PresetFieldKind::routeTarget:
                source.parameter = parameters.getParameter (field.id);
                break;

            case PresetFieldKind::number:
            case PresetFieldKind::wholeNumber:
            case PresetFieldKind::routeAmount:
            case PresetFieldKind::toggle:
                source.rawValue = parameters.getRawParameterValue (field.id);
                break;
        }

        snapshotSources.push_back (source);
    }

    performanceModeValue = parameters.getRawParameterValue ("performanceMode");
    outputLevelValue = parameters.getRawParameterValue ("output");
    modulationBypassValue = parameters.getRawParameterValue ("modulationBypass");
}

Engine::LiveMacroValues QuoraneHalmoAudioProcessor::findLiveMacroValues (const juce::AudioProcessorValueTreeState& tree)
{
    Engine::LiveMacroValues found {};
    for (size_t i = 0; i < found.size(); ++i)
        found[i] = tree.getRawParameterValue (Engine::liveMacroParameterId (static_cast<int> (i)));
    return found;
}

// A missing parameter keeps the field's previous value; route numbers and amounts are held in
// their ranges either way.
void QuoraneHalmoAudioProcessor::readSnapshotSource (const SnapshotSource& source, PresetRecord& sound) const
{
    const auto& field = *source.field;

    switch (field.kind)
    {
        case PresetFieldKind::number:
            if (source.rawValue != nullptr)
                field.numberIn (sound) = source.rawValue->load (std::memory_order_relaxed);
            break;

        case PresetFieldKind::routeAmount:
        {
            auto& amount = field.numberIn (sound);
            if (source.rawValue != nullptr)
                amount = source.rawValue->load (std::memory_order_relaxed);
            amount = juce::jlimit (-1.0f, 1.0f, amount);
            break;
        }

        case PresetFieldKind::wholeNumber:
            if (source.rawValue != nullptr)
                field.integerIn (sound) = juce::roundToInt (source.rawValue->load (std::memory_order_relaxed));
            break;

        case PresetFieldKind::toggle:
            if (source.rawValue != nullptr)
                field.toggleIn (sound) = source.rawValue->load (std::memory_order_relaxed) >= 0.5f;
            break;

        case PresetFieldKind::choice:
            if (source.parameter != nullptr)
                field.integerIn (sound) = readChoice (*source.parameter);
            break;

        case PresetFieldKind::routeSource:
        case PresetFieldKind::routeTarget:
        {
            auto& number = field.integerIn (sound);
            if (source.parameter != nullptr)
                number = readChoice (*source.parameter);
            const int count = field.kind == PresetFieldKind::routeSource ? numMatrixSources : numMatrixTargets;
            number = juce::jlimit (0, count - 1, number);
            break;
        }
    }
}

void QuoraneHalmoAudioProcessor::updateSettingsFromParameters()
{
    const float mode = performanceModeValue != nullptr ? performanceModeValue->load (std::memory_order_relaxed)
                                                       : static_cast<float> (engine.performanceModeSetting);
    engine.performanceModeSetting = juce::jlimit (0, 3, juce::roundToInt (mode));

    // The modulation-off switch follows "modulationBypass": set while the bypass is on, clear
    // while it is off, so that the LFOs, random generators, drift walks, note-on modulation and
    // every voice and parameter route act unless the musician bypasses them. Effect-rate routes
    // act either way.
    if (modulationBypassValue != nullptr)
        engine.modulationOff = modulationBypassValue->load (std::memory_order_relaxed) >= 0.5f ? 1 : 0;

    engine.outputGain = outputLevelToGain (outputLevelValue != nullptr ? outputLevelValue->load (std::memory_order_relaxed)
                                                                : outputUnityLevel);

    readSoundFromParameters (engine.settings);
}

void QuoraneHalmoAudioProcessor::readSoundFromParameters (PresetRecord& sound) const
{
    for (const auto& source : snapshotSources)
        readSnapshotSource (source, sound);

    sound.morphMode = juce::jlimit (0, numBodyTypes - 1, sound.morphMode);
    sound.unisonVoices = juce::jlimit (1, maxUnisonVoices, sound.unisonVoices);

    sound.lfo1Target = 0;
    sound.lfo2Target = 0;
    sound.lfo2Enabled = true;
}

// A non-finite value has no place in any range; it is dropped rather than clamped, so that a
// damaged record can never reach the host, the saved state or the engine.
void QuoraneHalmoAudioProcessor::setParameterValue (const juce::String& parameterId, float value)
{
    auto* parameter = parameters.getParameter (parameterId);
    if (parameter == nullptr || ! std::isfinite (value))
        return;

    const auto& range = parameter->getNormalisableRange();
    const float normalised = range.convertTo0to1 (range.snapToLegalValue (value));

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

void QuoraneHalmoAudioProcessor::setParameterBool (const juce::String& parameterId, bool value)
{
    auto* parameter = parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (value ? 1.0f : 0.0f);
    parameter->endChangeGesture();
}
