#pragma once

// How much work the render spends on each voice. Chosen once per render call from the
// performance mode and the number of voices already sounding, so a crowded or saver engine trades
// detail for voices before it runs out of time.

struct VoiceEndLimits
{
    // First test, before the voice's level follower has moved this sample.
    float level = 0.0f;
    float envelope = 0.0f;
    double releaseAge = -1.0; // below 0: the release-age rule does not apply
    // Second test, after the level follower.
    float laterLevel = 0.0f;
    float laterEnvelope = 0.0f;
    double laterReleaseAge = -1.0;
};

struct RenderTier
{
    enum Mode { full = 0, optimal = 1, cpuSaver = 2, ultraSaver = 3 };

    int mode = optimal;
    bool crowdedOptimal = false;
    bool reducedOscillators = false;
    bool modelAndLayersOff = false;
    bool texturesOn = false;

    // A control step runs where (sample index & controlMask) == 0, a motion re-evaluation where
    // (sample index & motionMask) == 0.
    int controlMask = 3;
    int motionMask = 15;

    VoiceEndLimits end;

    // A released voice this quiet skips the string model (its tail is inaudible); both limits at
    // 0 disable the skip.
    bool modelTailSkip = false;
    float tailSkipEnvelope = 0.0f;
    float tailSkipLevel = 0.0f;

    bool isSaver() const noexcept { return mode >= cpuSaver; }
};

// `performanceMode` outside 0..3 is limited to it; `activeVoices` counts the voices sounding at
// the start of the call.
RenderTier chooseRenderTier (int performanceMode, int activeVoices) noexcept;

// Unison copies the oscillator banks may use in this call.
int renderUnisonCap (const RenderTier& tier, int unisonVoicesSetting, int activeVoices) noexcept;
