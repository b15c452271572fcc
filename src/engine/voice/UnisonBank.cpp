#include "engine/Engine.h"
#include "engine/lanes/EngineMath.h"
#include "engine/voice/WaveformLanes.h"
#include "engine/voice/Waveforms.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace
{
constexpr int pulseWave = 4;

float clamp01 (float x) noexcept
{
    return std::clamp (x, 0.0f, 1.0f);
}

int bankWaveType (const PresetRecord& settings, int bank) noexcept
{
    return std::clamp (static_cast<int> (bank == 0 ? settings.waveType : settings.osc2WaveType), 0, pulseWave);
}

// The pulse width eases towards its setting once per copy, so a bank of n copies moves it n
// times per sample; the advance-only path must move it identically.
void easePulseWidth (SynthVoice& voice, float target) noexcept
{
    voice.pulseWidth += (target - voice.pulseWidth) * 0.0025f;
}

// The rest of wrapPhase for the copies that one subtraction left at 2 pi or beyond.
[[gnu::noinline]] void finishWrapping (std::array<double, SynthVoice::maxUnison>& phases, int count) noexcept
{
    for (int k = 0; k < count; ++k)
        if (phases[(size_t) k] >= engine::twoPi)
            phases[(size_t) k] = std::fmod (phases[(size_t) k], engine::twoPi);
}

// wrapPhase on each of the first `count` copies, two copies per instruction: the same additions
// and the same single subtraction of 2 pi, so the same phases. Only a step of 2 pi or more can
// leave a phase at 2 pi or beyond after that; such copies take the full wrap afterwards. Kept in
// line: called from the middle of a voice's sources, a call makes their live registers go to the
// stack and back.
[[gnu::always_inline]] inline void advancePhases (std::array<double, SynthVoice::maxUnison>& phases, const std::array<double, SynthVoice::maxUnison>& increments,
                           int count) noexcept
{
    const __m128d cycle = _mm_set1_pd (engine::twoPi);
    int beyond = 0;
    int j = 0;
    for (; j + 2 <= count; j += 2)
    {
        __m128d phase = _mm_add_pd (_mm_loadu_pd (phases.data() + j), _mm_loadu_pd (increments.data() + j));
        phase = _mm_sub_pd (phase, _mm_and_pd (_mm_cmpge_pd (phase, cycle), cycle));
        beyond |= _mm_movemask_pd (_mm_cmpge_pd (phase, cycle));
        _mm_storeu_pd (phases.data() + j, phase);
    }
    if (j < count)
    {
        phases[(size_t) j] += increments[(size_t) j];
        engine::wrapPhase (phases[(size_t) j]);
    }

    if (beyond != 0)
        finishWrapping (phases, count);
}

float pulseWidthTarget (const PresetRecord& settings, float pulseOffset) noexcept
{
    return std::clamp (settings.pulseWidth + 0.35f * pulseOffset, 0.05f, 0.95f);
}

// What advanceUnisonBank does, in line where a voice's sample advances both its banks unheard.
[[gnu::always_inline]] inline void advanceBank (SynthVoice& voice, const PresetRecord& settings, int bank, int count, float pulseOffset) noexcept
{
    if (bankWaveType (settings, bank) == pulseWave)
    {
        const float pulseTarget = pulseWidthTarget (settings, pulseOffset);
        for (int j = 0; j < count; ++j)
            easePulseWidth (voice, pulseTarget);
    }

    advancePhases (voice.unisonPhases[(size_t) bank], voice.unisonIncrements[(size_t) bank], count);
}

// The two swapped entries: the parameter's "Square" is shape 3 and its "Saw" shape 1.
int swappedShape (int wave) noexcept
{
    return wave == 1 ? 3 : (wave == 3 ? 1 : wave);
}

float pulseGainOf (float a, float c) noexcept
{
    return 0.12f * c + 0.12f * a + 0.62f;
}

// Each copy's waveform value before its phase moves, four copies side by side: what waveShape
// (or, with `widths`, pulseCore at copy j's width times the pulse gain) gives on each, bit for
// bit. False where a phase (or a pulse copy's shifted phase) lies beyond the lanes' range: the
// caller then takes the plain functions for every copy.
bool renderBankWaveforms (const std::array<double, SynthVoice::maxUnison>& phases, int count, int wave, const float* widths, float a,
                          float b, float c, float* values) noexcept
{
    using engine::lanes::D4;
    using engine::lanes::F4;
    alignas (16) double theta[SynthVoice::maxUnison + 3];
    const int padded = (count + 3) & ~3;
    for (int j = 0; j < count; ++j)
        theta[j] = phases[(size_t) j];
    for (int j = count; j < padded; ++j)
        theta[j] = 0.0;

    for (int j = 0; j < padded; j += 4)
        if (! engine::waveLanes::insideShapeRange (engine::lanes::load (theta + j)))
            return false;

    if (widths != nullptr)
    {
        const float gain = pulseGainOf (a, c);
        for (int j = 0; j < padded; j += 4)
        {
            const D4 phase = engine::lanes::load (theta + j);
            const F4 width = engine::lanes::load (widths + j);
            const D4 shiftTimesPi = engine::lanes::toDouble (width) * engine::waveLanes::pi;
            if (! engine::waveLanes::insideShapeRange (shiftTimesPi + phase))
                return false;
            const F4 value = engine::waveLanes::pulseCore (phase, engine::waveLanes::sineOf (phase), shiftTimesPi) * gain;
            engine::lanes::store (values + j, value);
        }
        return true;
    }

    const auto controls = engine::waveLanes::makeShapeControls (swappedShape (wave), a, b, c);
    for (int j = 0; j < padded; j += 4)
        engine::lanes::store (values + j, engine::waveLanes::waveShape (controls, engine::lanes::load (theta + j)));
    return true;
}
} // namespace

int Engine::unisonCopyCount() const noexcept
{
    const int requested = unisonCap > 0 ? unisonCap : settings.unisonVoices;
    return std::clamp (requested, 1, SynthVoice::maxUnison);
}

float Engine::renderUnisonBank (SynthVoice& voice, int bank, float a, float b, float c, float pulseOffset)
{
    const int wave = bankWaveType (settings, bank);
    const int count = unisonCopyCount();
    auto& phases = voice.unisonPhases[(size_t) bank];
    const auto& increments = voice.unisonIncrements[(size_t) bank];

    // The copies' waveforms four at a time; the pulse width eases once per copy in copy order
    // first, each copy reading the width after its own step.
    const bool pulse = wave == pulseWave;
    alignas (16) float widths[SynthVoice::maxUnison + 3];
    if (pulse)
    {
        const float pulseTarget = pulseWidthTarget (settings, pulseOffset);
        for (int j = 0; j < count; ++j)
        {
            easePulseWidth (voice, pulseTarget);
            widths[j] = voice.pulseWidth;
        }
        for (int j = count; j < SynthVoice::maxUnison + 3; ++j)
            widths[j] = 0.5f; // lanes past the count, computed and left unread
    }

    alignas (16) float values[SynthVoice::maxUnison + 3];
    if (! renderBankWaveforms (phases, count, wave, pulse ? widths : nullptr, a, b, c, values))
    {
        for (int j = 0; j < count; ++j)
            values[j] = pulse ? engine::pulseCore (phases[(size_t) j], widths[j]) * pulseGainOf (a, c)
                              : engine::waveShape (swappedShape (wave), phases[(size_t) j], a, b, c);
    }

    // The sum in copy order, as the copies were added one by one.
    float sum = 0.0f;
    for (int j = 0; j < count; ++j)
        sum += values[j];
    advancePhases (phases, increments, count);
    return sum / std::sqrt (static_cast<float> (count));
}

engine::UnisonBankCallValues Engine::unisonBankCallValues (const MacroScene& callScene) const noexcept
{
    // As renderOscillatorSource moves the banks unheard: the banks the mix leaves sounding, each
    // easing the pulse width once per copy towards the target of no pulse offset.
    const float mix = clamp01 (callScene.oscillatorMix);
    engine::UnisonBankCallValues values;
    values.copies = unisonCopyCount();
    values.sounds = { mix < 0.995f, mix > 0.005f };
    for (int bank = 0; bank < SynthVoice::numBanks; ++bank)
        if (values.sounds[(size_t) bank] && bankWaveType (settings, bank) == pulseWave)
            values.pulseEases += values.copies;
    values.pulseTarget = pulseWidthTarget (settings, 0.0f);
    return values;
}

void Engine::advanceUnisonBank (SynthVoice& voice, int bank, float pulseOffset)
{
    advanceBank (voice, settings, bank, unisonCopyCount(), pulseOffset);
}

float Engine::renderOscillatorSource (SynthVoice& voice, const MacroScene& callScene, bool outputUsed)
{
    const float mix = clamp01 (callScene.oscillatorMix);
    const bool firstSounds = mix < 0.995f;
    const bool secondSounds = mix > 0.005f;

    if (! outputUsed)
    {
        const int count = unisonCopyCount();
        if (firstSounds)
            advanceBank (voice, settings, 0, count, 0.0f);
        if (secondSounds)
            advanceBank (voice, settings, 1, count, 0.0f);
        return 0.0f;
    }

    const float a = callScene.brightnessBlend, b = callScene.woodiness, c = callScene.aetherClamped;
    const float first = firstSounds ? renderUnisonBank (voice, 0, a, b, c, 0.0f) : 0.0f;
    const float second = secondSounds ? renderUnisonBank (voice, 1, a, b, c, 0.0f) : 0.0f;
    return 0.85f * ((1.0f - mix) * first + mix * second);
}
