#include "core/PluginProcessor.h"

#include "engine/modulation/ModulationSources.h"
#include "engine/sound/ModulationVocabulary.h"

#include <cmath>

// The editor's preview of the matrix: how far the routes move one parameter right now, estimated
// from the parameter tree, the wall clock and the published voice display, never from the audio
// path. The LFOs run from the clock at their rates; the random generators are stood in by slow sines.

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// A parameter's plain value, or `missing` when the tree lacks it.
float rawValue (const juce::AudioProcessorValueTreeState& tree, const char* id, float missing)
{
    const auto* value = tree.getRawParameterValue (id);
    return value != nullptr ? value->load (std::memory_order_relaxed) : missing;
}

// A choice or route number as the parameter holds it: snapped to its range and rounded; 0 when missing.
int choiceValue (const juce::AudioProcessorValueTreeState& tree, const char* id)
{
    const auto* parameter = tree.getParameter (id);
    if (parameter == nullptr)
        return 0;
    const auto& range = parameter->getNormalisableRange();
    return juce::roundToInt (range.snapToLegalValue (range.convertFrom0to1 (parameter->getValue())));
}

double clockSeconds() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

// Every source's preview value, 1..27 at their own indices.
std::array<float, numMatrixSources> previewSources (const juce::AudioProcessorValueTreeState& tree,
                                                     const std::array<VoiceDisplayRecord, Engine::numVoices>& display)
{
    std::array<float, numMatrixSources> values {};

    struct Lfo
    {
        const char *rate, *shape;
        float missingRate;
    };
    const Lfo lfos[] = { { "lfo1Rate", "lfo1Shape", 0.08f }, { "lfo2Rate", "lfo2Shape", 0.1f }, { "lfo3Rate", "lfo3Shape", 0.16f } };
    const double t = clockSeconds();
    for (size_t k = 0; k < 3; ++k)
    {
        const double rate = juce::jlimit (0.001f, 20.0f, rawValue (tree, lfos[k].rate, lfos[k].missingRate));
        const double cycles = rate * t;
        const double p = cycles - std::floor (cycles);
        values[1 + k] = juce::jlimit (-1.0f, 1.0f, engine::lfoShape (twoPi * p, choiceValue (tree, lfos[k].shape)));
    }

    struct Walk
    {
        const char* rate;
        float missingRate, speed, offset;
    };
    const Walk walks[] = { { "rnd1Rate", 0.18f, 0.43f, 0.0f }, { "rnd2Rate", 0.1f, 0.37f, 1.7f }, { "rnd3Rate", 0.06f, 0.31f, 3.1f } };
    const double tWalks = clockSeconds();
    for (size_t k = 0; k < 3; ++k)
    {
        const double rate = juce::jlimit (0.001f, 1.0f, rawValue (tree, walks[k].rate, walks[k].missingRate));
        values[4 + k] = static_cast<float> (std::sin (twoPi * tWalks * rate * walks[k].speed + walks[k].offset));
    }

    // The voice sources: the largest value among the active voices, 0 without one.
    bool anyVoice = false;
    float highestNote = 0.0f, highestKey = 0.0f;
    for (const auto& voice : display)
    {
        if (! voice.active)
            continue;
        anyVoice = true;
        const float levels[] = { voice.ampEnv, voice.filterEnv, voice.resonanceEnv, voice.brightnessEnv, voice.filterFollower, voice.ampEnv };
        for (size_t i = 0; i < std::size (levels); ++i)
            values[7 + i] = std::max (values[7 + i], levels[i]);
        highestKey = std::max (highestKey, juce::jlimit (-1.0f, 1.0f, (static_cast<float> (voice.note) - 60.0f) / 48.0f));
        highestNote = std::max (highestNote, juce::jlimit (0.0f, 1.0f, static_cast<float> (voice.note) / 127.0f));
    }
    values[13] = highestKey;
    values[14] = anyVoice ? 2.0f * highestNote - 1.0f : 0.0f;

    values[15] = static_cast<float> (std::sin (0.31 * t));
    values[16] = static_cast<float> (std::sin (0.17 * t + 0.9)) * juce::jlimit (0.0f, 1.0f, rawValue (tree, "slowDriftAmount", 0.0f));

    const char* const macros[] = { "aether", "drift", "tone", "motion", "depth", "width", "space", "air", "warmth", "sparkleAmount", "glowAmount" };
    for (size_t i = 0; i < std::size (macros); ++i)
        values[17 + i] = 2.0f * rawValue (tree, macros[i], 0.0f) - 1.0f;
    return values;
}
} // namespace

float QuoraneHalmoAudioProcessor::getModulatedDisplayOffset (const juce::String& parameterId) const
{
    if (parameterId.isEmpty() || parameters.getParameter (parameterId) == nullptr)
        return 0.0f;

    std::array<float, numMatrixSources> sources {};
    bool sourcesFilled = false;
    float sum = 0.0f;

    for (int r = 0; r < numMatrixRoutes; ++r)
    {
        const auto& ids = getMatrixRouteIds (r);
        const int target = juce::jlimit (0, numMatrixTargets - 1, choiceValue (parameters, ids.target));
        if (target == 0 || getMatrixTargetId (target) != parameterId)
            continue;

        const int source = juce::jlimit (0, numMatrixSources - 1, choiceValue (parameters, ids.source));
        if (source == 0)
            continue;

        const float amount = juce::jlimit (-1.0f, 1.0f, rawValue (parameters, ids.amount, 0.0f));
        if (std::abs (amount) <= 0.0005f)
            continue;

        if (! sourcesFilled)
        {
            sources = previewSources (parameters, engine.copyVoiceDisplay());
            sourcesFilled = true;
        }
        sum += modulationDepthScale (target) * sources[(size_t) source] * amount;
    }
    return juce::jlimit (-0.85f, 0.85f, sum);
}
