#pragma once

#include "engine/RenderContext.h"
#include "engine/effects/ReverbTypes.h"
#include "engine/sound/PresetRecord.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

// The reverb stage: the framework's reverb behind a modulated, band-limited pre-delay in the
// modes that keep every stage, the same reverb without pre-delay in "CPU Saver", and in
// "Ultra Saver" a light reverb of two cross-coupled one-pole feedback filters.
namespace effects
{
// The full reverb's wet share for a reverb amount already scaled by the mode: never above 0.76.
float fullReverbWet (const PresetRecord& settings, const FxOffsets& offsets, float amount, const ReverbTypeRow& row) noexcept;

struct LightReverbValues
{
    float wet = 0.0f;       // at most 0.28; the mix counts as at least 0.25 and is not modulated
    float step = 0.0f;      // one-pole step of both feedback filters
    float feedback = 0.0f;
    float gain = 0.0f;
};

LightReverbValues lightReverbValues (const PresetRecord& settings, float amount, double sampleRate) noexcept;

// The framework's reverb sizes its comb and all-pass lines from the whole number of the sample
// rate; below about 196 Hz its shortest all-pass would have no length and its processing would
// divide by zero, so there the full reverb is not used.
bool fullReverbFits (double sampleRate) noexcept;

// Samples from a sample entering the full reverb until it has reached the reverb's output: the
// longest pre-delay the type can take (when the pre-delay is in use) and the reverb's longest
// comb line.
int fullReverbLatency (const ReverbTypeRow& row, bool withPreDelay, double sampleRate) noexcept;

// The framework's stereo reverb (eight parallel combs and four serial all-passes a side, the
// mono sum of both inputs feeding all of them, smoothed gains), sample for sample the same: the
// same float steps in the same order, its denormal guard included. Its lines live in one buffer
// and step their positions in runs that reach no line's end, where the framework takes a division
// per line and sample.
class StereoReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    StereoReverb();

    const Parameters& getParameters() const noexcept { return parameters; }
    void setParameters (const Parameters& newParameters) noexcept;
    // Sizes the lines for the rate (allocates) and settles the smoothed gains on their targets.
    void setSampleRate (double sampleRate);
    // Clears the lines and the combs' damping states; positions and gains stay.
    void reset() noexcept;
    // Replaces both channels by the reverb's output.
    void processStereo (float* left, float* right, int numSamples) noexcept;

private:
    static constexpr int numCombs = 8, numAllPasses = 4, numLines = 2 * (numCombs + numAllPasses);

    // Lines in the order: left combs, right combs, left all-passes, right all-passes.
    static constexpr int combLine (int channel, int comb) noexcept { return channel * numCombs + comb; }
    static constexpr int allPassLine (int channel, int allPass) noexcept { return 2 * numCombs + channel * numAllPasses + allPass; }

    Parameters parameters;
    float gain = 0.015f;
    std::vector<float> lineStore;
    std::array<int, numLines> lineStart {}, lineSize {}, linePosition {};
    std::array<float, 2 * numCombs> combLast {};
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
};

namespace reverbtype
{
enum : int { room, chamber, hall, plate, cathedral, cloud };
}
} // namespace effects
