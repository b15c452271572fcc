/*
 * Steps each voice's per-sample control values: brightness and filter followers easing to a held
 * or released target, the three envelopes, the end tests either side of the level follower, and
 * the smoothed third envelope. The free functions do one voice at a time. HeldVoiceControl copies
 * a call's voices into lane arrays in beginCall and steps four lanes at once with the same float
 * operations. Each sample it writes back what other passes read. Per sample, stepControl runs
 * before followLevels, and endCall hands the envelope values and smoothed envelope back. Lane sets
 * are 32-bit masks, bit l being lane l.
 */
#include "engine/voice/VoiceControlLanes.h"

#include "engine/lanes/Lanes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine
{
namespace
{
float clamp01 (float value) noexcept { return juce::jlimit (0.0f, 1.0f, value); }

// The lanes whose bits differ.
HALMO_LANES_INLINE std::uint32_t changedLanes (lanes::F4 a, lanes::F4 b) noexcept
{
    // Comparing the integer views tests bit patterns, so +0 against -0 counts as changed and
    // identical NaNs as unchanged. The movemask sets a bit per equal lane, and the xor flips it to
    // the changed lanes: only lane 2 differing gives 0b1011 ^ 0xf = 0b0100.
    const __m128i same = _mm_cmpeq_epi32 (_mm_castps_si128 (a.v), _mm_castps_si128 (b.v));
    return (std::uint32_t) _mm_movemask_ps (_mm_castsi128_ps (same)) ^ 0xfu;
}

// A level above this marks a voice audible, in both the one-voice and the lane forms of the level
// follower.
constexpr float levelAudible = 8e-4f;
} // namespace

// Voice ends. The first test runs before the level follower moves (on last sample's level), the
// second after it; the saver tiers end voices earlier and also by release age.
bool endsBeforeLevelFollower (const SynthVoice& voice, const RenderTier& tier, float amp, float filter) noexcept
{
    const auto& limits = tier.end;
    // First end: amp and filter envelopes both idle and the level under the tier's limit; the
    // third envelope is not consulted.
    if (! voice.ampEnvelope.isActive() && ! voice.filterEnvelope.isActive() && voice.level < limits.level)
        return true;

    const bool letGo = voice.released && ! voice.held;
    // The filter limit here never drops below 3.5e-4, whatever the tier's envelope limit is.
    if (letGo && voice.level < limits.level && amp < limits.envelope && std::max (limits.envelope, 3.5e-4f) > filter)
        return true;

    // In non-full tiers a released, unheld voice past the release-age limit ends on looser limits;
    // crowdedOptimal swaps in the fixed 0.03 and 0.026.
    return tier.mode != RenderTier::full && letGo && voice.releaseAge > limits.releaseAge
           && amp < (tier.crowdedOptimal ? 0.03f : limits.envelope)
           && voice.level < (tier.crowdedOptimal ? 0.026f : limits.level);
}

bool endsAfterLevelFollower (const SynthVoice& voice, const RenderTier& tier, float amp) noexcept
{
    const auto& limits = tier.end;
    // This end does not need a release, only an unheld voice with level and amp under the later
    // limits.
    if (! voice.held && voice.level < limits.laterLevel && amp < limits.laterEnvelope)
        return true;

    // Saver tiers end any released voice past the later release age, held or not and at any level.
    return tier.isSaver() && voice.released && voice.releaseAge > limits.laterReleaseAge;
}

bool stepVoiceControl (SynthVoice& voice, const VoiceControlCallValues& call, VoiceControlSample& sample) noexcept
{
    // One-pole steps towards 1 while held and 0 otherwise: follower 0.5 at rate 0.1 rising gives
    // 0.55.
    if (voice.held)
    {
        voice.brightnessFollower += (1.0f - voice.brightnessFollower) * call.riseBrightness;
        voice.filterFollower += (1.0f - voice.filterFollower) * call.riseFilter;
    }
    else
    {
        voice.brightnessFollower += (0.0f - voice.brightnessFollower) * call.fallBrightness;
        voice.filterFollower += (0.0f - voice.filterFollower) * call.fallFilter;
    }

    // All three envelopes step and their outputs reach the voice even when the voice then ends.
    const float amp = voice.ampEnvelope.getNextSample();
    const float filter = voice.filterEnvelope.getNextSample();
    const float third = voice.resonanceEnvelope.getNextSample();
    voice.ampEnvLevel = amp;
    voice.filterEnvLevel = filter;
    voice.env3Level = third;

    // The test sees last sample's level, since the level follower has not run yet; `sample` is
    // left untouched on false.
    if (endsBeforeLevelFollower (voice, call.tier, amp, filter))
        return false;

    // The smoothing rises at twice the rate it falls; the stored value stays unclamped and only
    // the output is clamped.
    voice.env3Smoothed += (third - voice.env3Smoothed) * (third >= voice.env3Smoothed ? 0.0036f : 0.0018f);
    sample = { amp, filter, clamp01 (voice.env3Smoothed) };
    return true;
}

bool followVoiceLevel (SynthVoice& voice, const VoiceControlCallValues& call, float amp, bool& anyAudible) noexcept
{
    // velocityToAmp blends the gain between 1 and the velocity: 0.5 with velocity 0.8 gives 0.9
    // times amp.
    const float levelTarget = (voice.velocityToAmp * voice.velocity + 1.0f - voice.velocityToAmp) * amp;
    const float levelCoefficient = levelTarget > voice.level ? call.levelAttack : call.levelRelease;
    voice.level = clamp01 (voice.level + (levelTarget - voice.level) * levelCoefficient);
    // A running amp envelope keeps the voice audible even while its level is tiny.
    if (voice.level > levelAudible || voice.ampEnvelope.isActive())
        anyAudible = true;
    return ! endsAfterLevelFollower (voice, call.tier, amp);
}

VoiceEnvelope& HeldVoiceControl::envelopeOf (int e, int lane) const noexcept
{
    auto& voice = *voices[(size_t) lane];
    // 0 picks the amp envelope, 1 the filter envelope, and any other value the third.
    return e == 0 ? voice.ampEnvelope : (e == 1 ? voice.filterEnvelope : voice.resonanceEnvelope);
}

// The lane's step from the envelope's stage: the moving stages add their step until the value
// crosses the stage's bound (at or above `upper`, at or below `lower`), where the envelope itself
// takes the sample; the holding stages give their fixed value.
void HeldVoiceControl::takeStage (int e, int lane) noexcept
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const auto& envelope = envelopeOf (e, lane);
    auto& row = lanes[(size_t) e];
    const auto l = (size_t) lane;
    const auto stage = envelope.currentStage();
    const float sustain = envelope.getParameters().sustain;
    row.value[l] = envelope.currentValue();
    row.step[l] = envelope.stageStep();
    // Idle and sustain are fixed lanes, so the step's select gives their fixed value: the sustain
    // level, or 0 when idle.
    row.fixed[l] = (stage == VoiceEnvelope::Stage::idle || stage == VoiceEnvelope::Stage::sustain) ? ~0u : 0u;
    row.fixedValue[l] = stage == VoiceEnvelope::Stage::sustain ? sustain : 0.0f;
    // The bounds match getNextSample's stage tests: decay stops at the sustain level, release at 0
    // and attack at 1; the infinities are never crossed.
    row.lower[l] = stage == VoiceEnvelope::Stage::decay ? sustain : (stage == VoiceEnvelope::Stage::release ? 0.0f : -infinity);
    row.upper[l] = stage == VoiceEnvelope::Stage::attack ? 1.0f : infinity;
    const auto bit = 1u << lane;
    row.active = envelope.isActive() ? (row.active | bit) : (row.active & ~bit);
    row.holding = row.fixed[l] != 0 ? (row.holding | bit) : (row.holding & ~bit);
}

void HeldVoiceControl::beginCall (SynthVoice* const* callVoices, int count, const VoiceControlCallValues& call) noexcept
{
    values = call;
    // Voices past maxLanes are not taken. The lanes are padded to a multiple of four, so 5 voices
    // step 8 lanes.
    laneCount = std::min (count, maxLanes);
    sounding = letGo = released = 0;
    followersSteady = envelopesSteady = smoothedSteady = levelSteady = false;
    const int padded = (laneCount + 3) & ~3;
    // Entries past the padding are zeroed here and those inside it in the loop, so levels() reads
    // 0 past the call's voices.
    std::fill (level.begin() + padded, level.end(), 0.0f);
    for (int l = 0; l < padded; ++l)
    {
        const auto i = (size_t) l;
        if (l >= laneCount)
        {
            // Lanes past the last voice step zeros and are never read or written back.
            voices[i] = nullptr;
            brightness[i] = brightnessTarget[i] = brightnessRate[i] = 0.0f;
            filterFollower[i] = filterTarget[i] = filterRate[i] = 0.0f;
            smoothed[i] = thirdSmoothed[i] = level[i] = levelGain[i] = 0.0f;
            notHeld[i] = 0;
            for (auto& row : lanes)
            {
                row.value[i] = row.step[i] = row.fixedValue[i] = row.lower[i] = row.upper[i] = 0.0f;
                // A padded lane is fixed at 0 with both bounds at 0, so it shows as leaving every
                // sample; every use of leaving is masked by `sounding`, which never holds it.
                row.fixed[i] = ~0u;
            }
            continue;
        }

        auto& voice = *callVoices[l];
        voices[i] = &voice;
        const auto bit = 1u << l;
        sounding |= bit;
        if (voice.released)
            released |= bit;
        if (voice.released && ! voice.held)
            letGo |= bit;
        brightness[i] = voice.brightnessFollower;
        filterFollower[i] = voice.filterFollower;
        // The targets and rates match stepVoiceControl's held and released branches, chosen once
        // per lane for the call.
        brightnessTarget[i] = filterTarget[i] = voice.held ? 1.0f : 0.0f;
        brightnessRate[i] = voice.held ? call.riseBrightness : call.fallBrightness;
        filterRate[i] = voice.held ? call.riseFilter : call.fallFilter;
        notHeld[i] = voice.held ? 0u : ~0u;
        smoothed[i] = voice.env3Smoothed;
        level[i] = voice.level;
        // The gain is the same as followVoiceLevel's, but taken from the voice's velocity fields
        // as they stood at beginCall.
        levelGain[i] = voice.velocityToAmp * voice.velocity + 1.0f - voice.velocityToAmp;
        for (int e = 0; e < envelopes; ++e)
            takeStage (e, l);
    }
}

std::uint32_t HeldVoiceControl::stepControl() noexcept
{
    namespace L = lanes;
    using L::F4;
    using L::M4;

    // A voice that ended at the end of its last sample (finishVoiceAge) has left the call; only
    // a voice whose amp and filter envelopes are both idle ends there.
    for (auto m = sounding & ~(lanes[0].active | lanes[1].active); m != 0; m &= m - 1)
        if (! voices[(size_t) __builtin_ctz (m)]->active)
            sounding &= ~(1u << __builtin_ctz (m));
    // No lane sounds any more, so there is nothing left to step.
    if (sounding == 0)
        return 0;
    if (! followersSteady)
    {
        std::uint32_t changed = 0;
        for (int j = 0; j < laneCount; j += 4)
        {
            const F4 b = L::load (brightness.data() + j);
            const F4 nextB = b + (L::load (brightnessTarget.data() + j) - b) * L::load (brightnessRate.data() + j);
            L::store (brightness.data() + j, nextB);
            const F4 f = L::load (filterFollower.data() + j);
            const F4 nextF = f + (L::load (filterTarget.data() + j) - f) * L::load (filterRate.data() + j);
            L::store (filterFollower.data() + j, nextF);
            // Each group's four change bits are shifted to their lanes' positions.
            changed |= (changedLanes (b, nextB) | changedLanes (f, nextF)) << j;
        }
        // Other passes of the sample read the followers from the voices, so they are written back
        // every sample.
        for (auto m = sounding; m != 0; m &= m - 1)
        {
            const auto l = (size_t) __builtin_ctz (m);
            voices[l]->brightnessFollower = brightness[l];
            voices[l]->filterFollower = filterFollower[l];
        }
        // Only sounding lanes decide steadiness; the padded and ended lanes are ignored.
        followersSteady = (changed & sounding) == 0;
    }

    if (! envelopesSteady)
    {
        std::array<std::uint32_t, envelopes> leaving {};
        for (int j = 0; j < laneCount; j += 4)
            for (int e = 0; e < envelopes; ++e)
            {
                auto& row = lanes[(size_t) e];
                const F4 value = L::load (row.value.data() + j);
                const M4 fixed { _mm_loadu_ps (reinterpret_cast<const float*> (row.fixed.data() + j)) };
                // A moving stage adds its step, which for decay and release is the negated rate
                // and so equals the envelope's subtraction to the bit.
                const F4 next = L::select (fixed, L::load (row.fixedValue.data() + j), value + L::load (row.step.data() + j));
                // A lane at or past its bound needs the envelope's own clamp and stage change, so
                // it is redone below.
                const M4 leaves = (next >= L::load (row.upper.data() + j)) || (next <= L::load (row.lower.data() + j));
                // The value before the step is kept so the envelope can replay the sample from it.
                L::store (row.previous.data() + j, value);
                L::store (row.value.data() + j, next);
                L::store (output[(size_t) e].data() + j, next);
                leaving[(size_t) e] |= (std::uint32_t) L::bits (leaves) << j;
            }

        for (int e = 0; e < envelopes; ++e)
            for (auto m = leaving[(size_t) e] & sounding; m != 0; m &= m - 1)
            {
                const int l = __builtin_ctz (m);
                auto& envelope = envelopeOf (e, l);
                // Replaying from the previous value reproduces the envelope exactly. Attack at
                // 0.98 with step 0.05 reaches 1.03 in the lane; the envelope instead gives 1.0 and
                // moves to decay, and takeStage reloads the lane from there.
                envelope.setValue (lanes[(size_t) e].previous[(size_t) l]);
                output[(size_t) e][(size_t) l] = envelope.getNextSample();
                takeStage (e, l);
            }

        for (auto m = sounding; m != 0; m &= m - 1)
        {
            const auto l = (size_t) __builtin_ctz (m);
            auto& voice = *voices[l];
            voice.ampEnvLevel = output[0][l];
            voice.filterEnvLevel = output[1][l];
            voice.env3Level = output[2][l];
        }
        // Every lane held its stage through the sample, so each gave its fixed value and will.
        const auto holdingEverywhere = lanes[0].holding & lanes[1].holding & lanes[2].holding;
        // Steady only when no sounding lane left a stage and every one holds in all three
        // envelopes, so the outputs cannot change again.
        envelopesSteady = ((leaving[0] | leaving[1] | leaving[2]) & sounding) == 0 && (sounding & ~holdingEverywhere) == 0;
    }

    if (! smoothedSteady)
    {
        std::uint32_t changed = 0;
        for (int j = 0; j < laneCount; j += 4)
        {
            const F4 third = L::load (output[2].data() + j);
            const F4 s = L::load (smoothed.data() + j);
            // The same asymmetric smoothing as stepVoiceControl's.
            const F4 next = s + (third - s) * L::select (third >= s, L::splat (0.0036f), L::splat (0.0018f));
            L::store (smoothed.data() + j, next);
            L::store (thirdSmoothed.data() + j, L::clamp01 (next));
            changed |= changedLanes (s, next) << j;
        }
        // While the envelopes move, the third output can still change the smoothed value, so
        // steadiness waits for them.
        smoothedSteady = envelopesSteady && (changed & sounding) == 0;
    }

    // Once the level is steady, the below-limit mask taken then still holds.
    endBeforeLevelFollowers (levelSteady ? steadyBelowEndLevel : belowEndLevel());
    return sounding;
}

std::uint32_t HeldVoiceControl::belowEndLevel() const noexcept
{
    // Padded lanes have level 0 and count as below; the caller masks them off with `sounding`.
    const auto endLevel = lanes::splat (values.tier.end.level);
    std::uint32_t below = 0;
    for (int j = 0; j < laneCount; j += 4)
        below |= (std::uint32_t) lanes::bits (lanes::load (level.data() + j) < endLevel) << j;
    return below;
}

// Every way to end before the level follower needs the level below the first limit, or, in the
// tiers that end by release age, a voice let go.
void HeldVoiceControl::endBeforeLevelFollowers (std::uint32_t below) noexcept
{
    // The release-age end can accept a level above the first limit (0.026 in crowdedOptimal), so
    // let-go voices must be tested whatever their level.
    if (values.tier.mode != RenderTier::full)
        below |= letGo;
    for (auto m = below & sounding; m != 0; m &= m - 1)
    {
        const int l = __builtin_ctz (m);
        auto& voice = *voices[(size_t) l];
        // The mask only narrows the candidates; the one-voice test decides, and an ending voice is
        // reset at once.
        if (endsBeforeLevelFollower (voice, values.tier, output[0][(size_t) l], output[1][(size_t) l]))
        {
            voice.reset();
            sounding &= ~(1u << l);
        }
    }
}

std::uint32_t HeldVoiceControl::followLevels (bool& anyAudible) noexcept
{
    namespace L = lanes;
    using L::F4;
    using L::M4;

    // Levels and envelopes no longer change, so the masks taken when it became steady are reused.
    if (levelSteady)
        return endAtLevelFollowers (steadyAudible, steadyEnding, anyAudible);

    const F4 attack = L::splat (values.levelAttack), release = L::splat (values.levelRelease);
    std::uint32_t audible = 0, ending = 0, changed = 0;
    for (int j = 0; j < laneCount; j += 4)
    {
        const F4 amp = L::load (output[0].data() + j);
        const F4 current = L::load (level.data() + j);
        const F4 target = L::load (levelGain.data() + j) * amp;
        const F4 next = L::clamp01 (current + (target - current) * L::select (target > current, attack, release));
        L::store (level.data() + j, next);
        changed |= changedLanes (current, next) << j;
        audible |= (std::uint32_t) L::bits (next > levelAudible) << j;
        const M4 letGoLanes { _mm_loadu_ps (reinterpret_cast<const float*> (notHeld.data() + j)) };
        // This is endsAfterLevelFollower's first test: not held, level under laterLevel and amp
        // under laterEnvelope.
        ending |= (std::uint32_t) L::bits (letGoLanes && next < values.tier.end.laterLevel && amp < values.tier.end.laterEnvelope) << j;
    }

    // Other passes read the voices' own level, so it is written back every sample.
    for (auto m = sounding; m != 0; m &= m - 1)
    {
        const auto l = (size_t) __builtin_ctz (m);
        voices[l]->level = level[l];
    }

    // As in followVoiceLevel, an active amp envelope makes the lane audible.
    audible |= lanes[0].active;
    // With the envelopes holding and no level moving, every later sample of the call would give
    // the same level.
    if (envelopesSteady && (changed & sounding) == 0)
    {
        levelSteady = true;
        steadyAudible = audible;
        steadyEnding = ending;
        steadyBelowEndLevel = belowEndLevel();
    }
    return endAtLevelFollowers (audible, ending, anyAudible);
}

std::uint32_t HeldVoiceControl::endAtLevelFollowers (std::uint32_t audible, std::uint32_t ending, bool& anyAudible) noexcept
{
    if ((audible & sounding) != 0)
        anyAudible = true;

    ending &= sounding;
    // Release ages keep moving while steady, so the saver end is tested on the voices each sample.
    if (values.tier.isSaver())
        for (auto m = released & sounding & ~ending; m != 0; m &= m - 1)
            if (voices[(size_t) __builtin_ctz (m)]->releaseAge > values.tier.end.laterReleaseAge)
                ending |= 1u << __builtin_ctz (m);

    // The ending lanes leave `sounding`; resetting them is the caller's.
    sounding &= ~ending;
    return ending;
}

void HeldVoiceControl::endCall() noexcept
{
    for (auto m = sounding; m != 0; m &= m - 1)
    {
        const int l = __builtin_ctz (m);
        auto& voice = *voices[(size_t) l];
        // A voice that went inactive outside the lanes keeps its state and takes nothing back.
        if (! voice.active)
            continue;
        for (int e = 0; e < envelopes; ++e)
            envelopeOf (e, l).setValue (lanes[(size_t) e].value[(size_t) l]);
        voice.env3Smoothed = smoothed[(size_t) l];
    }
    // holding() reads false from here until the next beginCall.
    laneCount = 0;
    sounding = 0;
}
} // namespace engine
