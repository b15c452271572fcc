/*
 * Starts, releases and idles one voice that the engine reuses from note to note. start clears the
 * per-note state a stolen voice could carry and sets the pitch from the note number. It then makes
 * a fixed sequence of draws from the engine's random source for phases, ring write positions,
 * grain placement, walks and per-voice variation. Last, it restarts the three envelopes with times
 * scaled by that variation. release only marks the key up and sends the envelopes into release.
 * reset puts every per-note field back to its idle value but keeps the envelope and filter
 * settings.
 */
#include "engine/voice/SynthVoice.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// The grain texture starts each note between two morph positions; an idle voice waits at these.
constexpr float idleGrainMorph = 0.2f;
constexpr float idleNextGrainMorph = 0.7f;

// Maps a draw in [0, 1) to [-1, 1): 0.25 gives -0.5.
float nextBipolarDraw (juce::Random& random) noexcept { return random.nextFloat() * 2.0f - 1.0f; }

// A phase in [0, 2π).
double nextPhaseDraw (juce::Random& random) noexcept { return random.nextDouble() * twoPi; }

// The rate and parameters are set before reset and noteOn, so the restarted envelope runs with
// this note's times from its first sample.
void applyAndRestart (engine::VoiceEnvelope& envelope, double sampleRate, const juce::ADSR::Parameters& parameters)
{
    envelope.setSampleRate (sampleRate);
    envelope.setParameters (parameters);
    envelope.reset();
    envelope.noteOn();
}
} // namespace

SynthVoice::SynthVoice() = default;

void SynthVoice::start (int noteNumber, float noteVelocity, double sampleRate, juce::Random& random, const PresetRecord& noteSettings)
{
    note = noteNumber;
    // Velocity and both velocity amounts are clamped to [0, 1], and glide time to [0, 0.4],
    // whatever the snapshot holds.
    velocity = juce::jlimit (0.0f, 1.0f, noteVelocity);
    velocityToAmp = juce::jlimit (0.0f, 1.0f, noteSettings.velocityToAmp);
    velocityToFilter = juce::jlimit (0.0f, 1.0f, noteSettings.velocityToFilter);
    glideTime = juce::jlimit (0.0f, 0.4f, noteSettings.glideTime);

    active = true;
    released = false;
    held = true;
    age = 0.0;
    releaseAge = 0.0;

    // A stolen voice must not carry its previous note's smoothing and DC state into this one.
    pulseWidth = 0.5f;
    fadeIn = 0.0f;
    stealCarry = 0.0f;
    sideSignal = 0.0f;
    panPosition = 0.0f;
    textureSmoothed = 0.0f;
    dcInput = 0.0f;
    dcOutput = 0.0f;
    ladderState.fill (0.0f);
    ladderSaturated.fill (0.0f);
    ladderCache.fill (-1.0f);
    // Only the first six of the eleven ripple entries are cleared here; reset clears all eleven.
    std::fill (rippleState.begin(), rippleState.begin() + 6, 0.0f);

    // Equal temperament from note 69 at 440 Hz: note 81 gives 880 Hz, and note 60 gives 440 ·
    // 2^(-9/12) ≈ 261.63 Hz.
    currentPitch = 440.0 * std::pow (2.0, (noteNumber - 69) / 12.0);
    // The target starts equal to the current pitch, so the note has no pitch gap to close at its
    // start.
    targetPitch = currentPitch;

    // The draws below are the note's whole random character. Their number and order are fixed so
    // that a preset played with the same notes repeats exactly after the engine is reseeded.
    for (double* phase : { &sinePhase, &glowPhase, &shimmerPhase, &subPhase, &tablePhase, &harmonicPhase,
                           &auraPhaseA, &auraPhaseB, &modalPhase1, &modalPhase2, &modalPhase3, &utilityPhase })
        *phase = nextPhaseDraw (random);

    ringA.fill (0.0f);
    ringB.fill (0.0f);
    // Each write position lands anywhere in [0, ringSize - 1].
    writeA = random.nextInt (ringSize);
    writeB = random.nextInt (ringSize);
    pickA = pickB = pickSlow = bodyInput = pickHigh = 0.0f;
    exc1 = exc2 = 0.0f;

    // Each copy takes three draws (two bank phases and one discarded float), 48 in all for 16
    // copies. The increments start at 0 for every copy.
    for (int copy = 0; copy < maxUnison; ++copy)
    {
        unisonPhases[0][(size_t) copy] = nextPhaseDraw (random);
        unisonPhases[1][(size_t) copy] = nextPhaseDraw (random);
        random.nextFloat(); // a retired per-copy value; drawn still so the later draws keep their places
        unisonIncrements[0][(size_t) copy] = 0.0;
        unisonIncrements[1][(size_t) copy] = 0.0;
    }

    // nextInt (2147483646) gives 0 to 2147483645, so the state lies in 1 to 2147483646 and is
    // never 0.
    randomState = (std::uint32_t) (random.nextInt (2147483646) + 1);

    texturePhase = nextPhaseDraw (random);
    breathePhase = nextPhaseDraw (random);
    airWalk = 0.0f;
    noiseLowpass = 0.0f;
    textureNoiseState.fill (0.0f);
    noiseTexturePhase = nextPhaseDraw (random);
    grainClock = random.nextDouble();

    grainOffset = random.nextFloat();
    nextGrainOffset = random.nextFloat();

    const float aether = noteSettings.aether;
    // The aether input itself is not clamped; the clamps catch results outside [0, 1]. With aether
    // 0.5 and draws of 0.4: grainMorph = 0.35 + 0.1 = 0.45, nextGrainMorph = 0.2 + 0.35 + 0.1 =
    // 0.65.
    grainMorph = juce::jlimit (0.0f, 1.0f, 0.7f * aether + 0.25f * random.nextFloat());
    nextGrainMorph = juce::jlimit (0.0f, 1.0f, 0.4f * aether + 0.35f + 0.25f * random.nextFloat());

    walk1 = nextBipolarDraw (random);
    walk1Target = nextBipolarDraw (random);
    walk2 = nextBipolarDraw (random);
    walk2Target = nextBipolarDraw (random);
    voiceSeed = nextBipolarDraw (random);
    // The pan starts within ±0.04 of centre.
    panPosition = 0.04f * voiceSeed;

    const float variation = juce::jlimit (0.0f, 1.0f, noteSettings.voiceVariation);
    // Each spread has a floor that applies even at variation 0. Detune, for example, is ±0.5 cents
    // at variation 0 and ±5.5 cents at variation 1.
    detuneCents = nextBipolarDraw (random) * (5.0f * variation + 0.5f);
    panOffset = nextBipolarDraw (random) * (0.1f * variation + 0.01f);
    cutoffVariation = nextBipolarDraw (random) * (0.055f * variation + 0.005f);
    // The attack factor lies in [0.985, 1.015] at variation 0 and in [0.865, 1.135] at variation
    // 1.
    attackFactor = 1.0f + nextBipolarDraw (random) * (0.12f * variation + 0.015f);
    releaseFactor = 1.0f + nextBipolarDraw (random) * (0.16f * variation + 0.02f);
    textureVariation = nextBipolarDraw (random) * (0.24f * variation + 0.02f);
    textureRateVariation = nextBipolarDraw (random) * (0.18f * variation + 0.01f);
    slowDrift = nextBipolarDraw (random);
    slowDriftTarget = nextBipolarDraw (random);

    brightnessFollower = 0.0f;
    filterFollower = 0.0f;
    env3Smoothed = 0.0f;
    ampEnvLevel = filterEnvLevel = env3Level = 0.0f;

    // The random factors are applied to what the envelopes run with; the copies the note-on path
    // wrote stay as they were.
    auto amp = ampEnvelopeParams;
    // Example: a 2 s attack with factor 1.1 runs for 2.2 s; the result is always held within 0.001
    // to 12 s.
    amp.attack = juce::jlimit (0.001f, 12.0f, ampEnvelopeParams.attack * attackFactor);
    amp.release = juce::jlimit (0.05f, 18.0f, ampEnvelopeParams.release * releaseFactor);

    auto filter = filterEnvelopeParams;
    filter.attack = juce::jlimit (0.001f, 24.0f, filterEnvelopeParams.attack * attackFactor);
    filter.release = juce::jlimit (0.001f, 30.0f, filterEnvelopeParams.release * releaseFactor);

    auto resonance = resonanceEnvelopeParams;
    // The resonance envelope draws no random factor: variation 1 lengthens its attack by 18% and
    // its release by 20%, and its decay is only clamped.
    resonance.attack = juce::jlimit (0.02f, 16.0f, resonanceEnvelopeParams.attack * (1.0f + 0.18f * variation));
    resonance.decay = juce::jlimit (0.03f, 20.0f, resonanceEnvelopeParams.decay);
    resonance.release = juce::jlimit (0.05f, 22.0f, resonanceEnvelopeParams.release * (1.0f + 0.2f * variation));

    applyAndRestart (ampEnvelope, sampleRate, amp);
    applyAndRestart (filterEnvelope, sampleRate, filter);
    applyAndRestart (resonanceEnvelope, sampleRate, resonance);

    mainFilter.reset();
    secondFilter.reset();
}

void SynthVoice::release()
{
    // Only the first release zeroes releaseAge, so a repeated release does not restart the release
    // timing.
    if (! released)
        releaseAge = 0.0;

    released = true;
    held = false;

    ampEnvelope.noteOff();
    filterEnvelope.noteOff();
    resonanceEnvelope.noteOff();
}

void SynthVoice::reset()
{
    // A note of -1 marks a voice holding no note.
    note = -1;
    velocity = 0.0f;
    velocityToAmp = 0.0f;
    velocityToFilter = 0.0f;
    glideTime = 0.0f;
    active = false;
    released = false;
    held = false;
    age = 0.0;
    releaseAge = 0.0;
    currentPitch = 440.0;
    targetPitch = 440.0;

    sinePhase = glowPhase = shimmerPhase = subPhase = tablePhase = harmonicPhase = 0.0;
    auraPhaseA = auraPhaseB = 0.0;
    modalPhase1 = modalPhase2 = modalPhase3 = 0.0;
    utilityPhase = 0.0;

    for (int bank = 0; bank < numBanks; ++bank)
    {
        unisonPhases[(size_t) bank].fill (0.0);
        unisonIncrements[(size_t) bank].fill (0.0);
    }

    // The idle random state is 1, the same value the held rows put in the lanes past a call's
    // voices.
    randomState = 1;
    texturePhase = 0.0;
    breathePhase = 0.0;
    airWalk = 0.0f;
    noiseLowpass = 0.0f;
    textureNoiseState.fill (0.0f);
    noiseTexturePhase = 0.0;
    grainClock = 0.0;
    grainOffset = nextGrainOffset = 0.0f;
    // An idle voice keeps its grain morphs at their idle positions, not at 0.
    grainMorph = idleGrainMorph;
    nextGrainMorph = idleNextGrainMorph;
    walk1 = walk1Target = walk2 = walk2Target = 0.0f;
    voiceSeed = 0.0f;
    pulseWidth = 0.5f;
    smoothedCutoff = 2000.0f;
    smoothedResonance = 0.7f;
    slowDrift = slowDriftTarget = 0.0f;
    detuneCents = 0.0f;
    panOffset = 0.0f;
    cutoffVariation = 0.0f;
    attackFactor = 1.0f;
    releaseFactor = 1.0f;
    textureVariation = 0.0f;
    textureRateVariation = 0.0f;
    brightnessFollower = 0.0f;
    filterFollower = 0.0f;
    env3Smoothed = 0.0f;
    ampEnvLevel = filterEnvLevel = env3Level = 0.0f;
    level = 0.0f;
    fadeIn = 0.0f;
    stealCarry = 0.0f;
    sideSignal = 0.0f;
    panPosition = 0.0f;
    textureSmoothed = 0.0f;
    dcInput = dcOutput = 0.0f;
    ladderState.fill (0.0f);
    ladderSaturated.fill (0.0f);
    // -1 fills the ladder cache, as in the field's initialiser.
    ladderCache.fill (-1.0f);
    rippleState.fill (0.0f);

    ringA.fill (0.0f);
    ringB.fill (0.0f);
    writeA = writeB = 0;
    pickA = pickB = pickSlow = bodyInput = pickHigh = 0.0f;
    exc1 = exc2 = exc3 = exc4 = exc5 = exc6 = 0.0f;
    body1 = body2 = body3 = body4 = 0.0f;
    modeY1.fill (0.0f);
    modeY2.fill (0.0f);

    // Envelope times and filter settings are the sound's, not the note's: only the state goes.
    ampEnvelope.reset();
    filterEnvelope.reset();
    resonanceEnvelope.reset();
    mainFilter.reset();
    secondFilter.reset();
}
