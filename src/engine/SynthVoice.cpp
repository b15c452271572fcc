/*
 * start, release and reset take their arguments and do nothing.
 */
#include "engine/SynthVoice.h"

SynthVoice::SynthVoice() = default;

void SynthVoice::start (int, float, double, juce::Random&, const PresetRecord&) {}

void SynthVoice::release() {}

void SynthVoice::reset() {}
