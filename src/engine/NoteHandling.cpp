#include "engine/Engine.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float noReleaseCap = std::numeric_limits<float>::infinity();

// What each performance mode allows a note. The saver modes run few voices, so they reclaim
// fading ones sooner and cut long releases that would hold a voice.
struct NoteBudget
{
    int voiceLimit;
    float quietThreshold;
    float ampReleaseCap, filterReleaseCap, resonanceReleaseCap; // seconds
    bool unisonSpread;
};

constexpr std::array<NoteBudget, 4> noteBudgets { {
    { 16, 0.00045f, noReleaseCap, noReleaseCap, noReleaseCap, true }, // Full
    { 12, 0.00045f, noReleaseCap, noReleaseCap, noReleaseCap, true }, // Optimal
    { 3, 0.0035f, 1.1f, 0.8f, 1.0f, false },                          // CPU Saver
    { 2, 0.0035f, 0.55f, 0.42f, 0.5f, false },                        // Ultra Saver
} };

// An offset of +1 makes an envelope time about 2.5 times as long, -1 as much shorter.
float modulatedTime (float time, float offset, float minimum, float maximum) noexcept
{
    return juce::jlimit (minimum, maximum, std::exp2 (1.35f * offset) * time);
}

float modulatedAmount (float amount, float offset) noexcept
{
    return juce::jlimit (0.0f, 1.0f, 0.35f * offset + amount);
}

// Unless the sound holds or breathes, the amplitude envelope is shortened into a pluck; sounds
// with low sustain and a bright exciter get the shortest one.
void shapeIntoPluck (juce::ADSR::Parameters& amp, const PresetRecord& s) noexcept
{
    const float y = juce::jlimit (0.0f, 1.0f, (1.0f - s.sustain) * 0.2f + 0.56f + 0.18f * s.aether + 0.06f * s.tone);
    amp.attack = juce::jlimit (0.001f, 0.11f, (0.24f - (0.24f - 0.06f) * y) * amp.attack);
    amp.decay = juce::jlimit (0.05f, 1.15f, (0.58f - (0.58f - 0.28f) * y) * amp.decay);
    amp.sustain = juce::jlimit (0.0f, 0.48f, (0.55f - (0.55f - 0.22f) * y) * amp.sustain);
    amp.release = juce::jlimit (0.06f, 1.65f, (0.6f - (0.6f - 0.3f) * y) * amp.release);
}
} // namespace

void Engine::noteOn (int key, float velocity)
{
    const auto& budget = noteBudgets[(size_t) juce::jlimit (0, 3, (int) performanceModeSetting)];

    const auto isLetGo = [] (const SynthVoice& v) { return v.released || ! v.held; };

    for (auto& voice : voices)
        if (voice.active && isLetGo (voice) && std::abs (voice.level) < budget.quietThreshold)
            voice.reset();

    int activeCount = 0;
    SynthVoice* quietestLetGo = nullptr;
    SynthVoice* firstFree = nullptr;

    for (auto& voice : voices)
    {
        if (! voice.active)
        {
            if (firstFree == nullptr)
                firstFree = &voice;
            continue;
        }

        ++activeCount;

        // Strictly quieter only, so equal levels leave the lowest index as the candidate.
        if (isLetGo (voice) && (quietestLetGo == nullptr || std::abs (voice.level) < std::abs (quietestLetGo->level)))
            quietestLetGo = &voice;
    }

    // A held note is never cut off for a new one: with no let-go voice to take, the note is dropped.
    SynthVoice* const chosen = (activeCount >= budget.voiceLimit || firstFree == nullptr) ? quietestLetGo : firstFree;
    if (chosen == nullptr)
        return;

    auto& voice = *chosen;
    const bool stolen = voice.active;
    const float carry = stolen ? voice.dcOutput : 0.0f;

    const NoteOnOffsets offsets = evaluateNoteOnModulation (key, velocity);
    const auto& s = settings;

    auto& amp = voice.ampEnvelopeParams;
    amp.attack = modulatedTime (s.attack, offsets.attack, 0.001f, 12.0f);
    amp.decay = modulatedTime (s.decay, offsets.decay, 0.001f, 24.0f);
    amp.sustain = modulatedAmount (s.sustain, offsets.sustain);
    amp.release = modulatedTime (s.release, offsets.release, 0.001f, 30.0f);

    auto& filter = voice.filterEnvelopeParams;
    filter.attack = modulatedTime (s.env2Attack, offsets.env2Attack, 0.001f, 24.0f);
    filter.decay = modulatedTime (s.env2Decay, offsets.env2Decay, 0.001f, 24.0f);
    filter.sustain = modulatedAmount (s.env2Sustain, offsets.env2Sustain);
    filter.release = modulatedTime (s.env2Release, offsets.env2Release, 0.001f, 30.0f);

    auto& resonance = voice.resonanceEnvelopeParams;
    resonance.attack = juce::jlimit (0.02f, 24.0f, s.env3Attack);
    resonance.decay = juce::jlimit (0.03f, 24.0f, s.env3Decay);
    resonance.sustain = juce::jlimit (0.0f, 1.0f, s.env3Sustain);
    resonance.release = juce::jlimit (0.08f, 30.0f, s.env3Release);

    amp.release = std::min (amp.release, budget.ampReleaseCap);
    filter.release = std::min (filter.release, budget.filterReleaseCap);
    resonance.release = std::min (resonance.release, budget.resonanceReleaseCap);

    if (! s.infinite && ! s.breathe)
        shapeIntoPluck (amp, s);

    // The voice takes the snapshot as it is: start limits the variation and the glide time itself,
    // so the note needs no adjusted copy of the whole record.
    voice.start (key, velocity, getCurrentSampleRate(), engineRandom, s);

    voice.velocityToAmp = modulatedAmount (s.velocityToAmp, offsets.velocityToAmp);
    voice.velocityToFilter = modulatedAmount (s.velocityToFilter, offsets.velocityToFilter);

    // The new note starts from where the stolen one left off, to avoid a click.
    if (stolen)
        voice.stealCarry = juce::jlimit (-0.08f, 0.08f, carry);

    voice.pulseWidth = s.pulseWidth;
    voice.smoothedCutoff = s.cutoff;
    voice.smoothedResonance = s.resonance;

    if (! s.unisonRandomPhaseEnabled)
    {
        const int copies = budget.unisonSpread ? juce::jlimit (1, SynthVoice::maxUnison, (int) s.unisonVoices) : 1;
        const double phaseWidth = juce::jlimit (0.0f, 1.0f, s.unisonPhaseWidth);

        for (int j = 0; j < copies; ++j)
        {
            const double phase = copies == 1 ? 0.0
                                             : ((double) j / (copies - 1) - 0.5) * juce::MathConstants<double>::twoPi * phaseWidth;
            voice.unisonPhases[0][(size_t) j] = phase;
            voice.unisonPhases[1][(size_t) j] = 1.37 * phase;
        }
    }

    updateUnisonIncrements (voice);
}

void Engine::noteOff (int key)
{
    for (auto& voice : voices)
        if (voice.active && voice.note == key)
            voice.release();
}

void Engine::releaseAllVoices()
{
    for (auto& voice : voices)
        voice.release();
}
