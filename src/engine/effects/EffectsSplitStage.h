#pragma once

// The saturating split stage: each channel is split into a low band (below about 160 Hz), a
// middle band (to about 2100 Hz) and a top band; each band is saturated with its own drive and
// weight, and the saturated sum is blended 34 % into the dry signal.
namespace effects
{
struct SplitCoefficients
{
    float low = 0.0f; // one-pole step of the low band
    float mid = 0.0f; // one-pole step of the middle band, taken from what the low band leaves
};

// From the sample rate as a float; each step stays within the range where its band keeps its
// character at very low and very high rates.
SplitCoefficients splitCoefficients (float sampleRate) noexcept;

// One channel in place, carrying its two band states across blocks.
void processSplitChannel (float* samples, int numSamples, const SplitCoefficients& k, float& low, float& mid) noexcept;

// Both channels of a stereo block in place, each as processSplitChannel takes it: the two
// channels' band filters, each a chain of dependent steps, go side by side.
void processSplitChannels (float* left, float* right, int numSamples, const SplitCoefficients& k, float& lowLeft, float& midLeft, float& lowRight,
                           float& midRight) noexcept;
} // namespace effects
