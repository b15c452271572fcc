#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

namespace
{
namespace pinnedrendertests
{
// Renders pinned bit for bit, over sounds, modes, block sizes and channel counts, so that work on
// the engine's speed can never move a sample unnoticed.
//
// With "Modulation Bypass" on, the engine renders with its modulation-off switch set: the LFOs
// stand still, the random generators act with depth 0 and only the effect-rate routes act. Those
// hashes were taken from the build in which the switch was always set, and no change to the
// modulated paths may move them.
//
// With modulation live every LFO, random generator, drift walk and route acts. Those hashes were
// taken when modulation first went live. A change that means to move live samples (a new form of
// an LFO's wave, say) says so in its commit and takes new live hashes; the bypassed ones stay.
namespace
{
constexpr double rate = 48000.0;
constexpr int defaultSound = -1;
constexpr int voiceLimits[] = { 16, 12, 3, 2 };

struct Case
{
    int sound; // a factory sound, or defaultSound for every parameter at its default
    int mode;
    int blockSize;
    int channels;
    std::uint64_t bypassedHash, liveHash;
};

void setPlain (QuoraneHalmoAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// FNV-1a over the bits of every sample, channel after channel, block after block.
struct SampleHash
{
    void add (const juce::AudioBuffer<float>& block)
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                std::uint32_t bits;
                const float sample = block.getSample (ch, i);
                std::memcpy (&bits, &sample, sizeof bits);
                for (int b = 0; b < 4; ++b)
                {
                    value ^= (bits >> (8 * b)) & 0xffu;
                    value *= 0x100000001b3ull;
                }
            }
    }

    std::uint64_t value = 0xcbf29ce484222325ull;
};

// A chord of the mode's voice limit plus two (so that voices are stolen), struck in the first
// block at spread positions, half of it released after 0.3 s, then 0.3 s more: the attacks, held
// notes, steals and releases all pass through the hash.
std::uint64_t renderHash (const Case& c, bool bypassed)
{
    QuoraneHalmoAudioProcessor processor;
    if (c.sound == defaultSound)
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
    else
        processor.presetLibrary.loadPresetByIndex (c.sound);
    setPlain (processor, "modulationBypass", bypassed ? 1.0f : 0.0f);
    setPlain (processor, "performanceMode", (float) c.mode);

    const auto layout = c.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    EXPECT_TRUE (processor.setBusesLayout ({ {}, { layout } }));
    processor.prepareToPlay (rate, c.blockSize);

    // The clock seeds these at prepare and at every engine reset; fixed here so that the
    // render repeats (live, the random generators' walks are heard).
    processor.engine.whiteNoiseState = 0x2545f491u;
    processor.engine.glintNoiseState = 0x9e3779b9u;
    processor.engine.rndGeneratorStates = { 0x1234567u, 0x89abcdefu, 0x5bd1e995u };

    juce::AudioBuffer<float> block (c.channels, c.blockSize);
    juce::MidiBuffer midi;
    SampleHash hash;

    const int notes = voiceLimits[c.mode] + 2;
    const int releaseAt = (int) (0.3 * rate), end = (int) (0.6 * rate);
    for (int start = 0; start < end; start += c.blockSize)
    {
        midi.clear();
        for (int n = 0; n < notes; ++n)
        {
            const int key = 40 + 5 * n;
            const int position = (n * 37) % c.blockSize;
            if (start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.4f + 0.04f * (float) n), position);
            if (n % 2 == 0 && releaseAt >= start && releaseAt < start + c.blockSize)
                midi.addEvent (juce::MidiMessage::noteOff (1, key), releaseAt - start);
        }
        block.clear();
        processor.processBlock (block, midi);
        hash.add (block);
    }
    processor.releaseResources();
    return hash.value;
}

// Sounds: the default, the first factory sound (the one a new instance opens on), sound 17 (every
// wet effect stage sounding) and two of the costliest. Block sizes: an odd one that splits every
// stage's runs, and the powers of two hosts use. (In "Ultra Saver", mode 3, nothing that the
// modulation moves is rendered: there a live render is the bypassed one.)
const Case cases[] = {
    { defaultSound, 0, 256, 2, 0x849c14e043000a2d, 0xbca49488383b84e8 },
    { defaultSound, 1, 97, 2, 0x20447f96772a3792, 0xfe69ffe60cb68053 },
    { defaultSound, 2, 256, 1, 0x45a9cbcb6e4df5aa, 0x348b5b307e2313f4 },
    { defaultSound, 3, 1024, 2, 0x5484ac301379badd, 0x5484ac301379badd },
    { 0, 0, 64, 2, 0x1d36b3ae974dac1f, 0x4431681fb529c2d1 },
    { 0, 0, 97, 1, 0x1f68f5d40d3c4889, 0xc3fa2475423b4fb2 },
    { 0, 1, 256, 2, 0x6e327c8583638a59, 0x2bdc9c41e3fc12a5 },
    { 0, 2, 1024, 2, 0xd922d6007fe84b18, 0xb3b041c051f0dd0f },
    { 0, 3, 256, 1, 0xf60bcdb71a2b503d, 0xf60bcdb71a2b503d },
    { 17, 0, 256, 2, 0x168d300294bbc622, 0xd4a4b547363a5d48 },
    { 17, 1, 1024, 1, 0x86a858161623134b, 0xda3e7884f19ba0a9 },
    { 29, 0, 97, 2, 0xcb8eec2c929755fa, 0x5c0a0a00201c1acc },
    { 29, 3, 64, 2, 0x88e2f88c29c0070d, 0x88e2f88c29c0070d },
    { 41, 0, 256, 2, 0x5a423d738296ee33, 0x10ace2dfefc83eab },
    { 41, 2, 97, 2, 0xc52303fb7673183f, 0x3b7c2845bfcdb86e },
};

class PinnedRender : public testing::TestWithParam<int>
{
};
} // namespace

TEST_P (PinnedRender, BypassedAndLiveKeepEverySampleBitForBit)
{
    const auto& c = cases[GetParam()];
    SCOPED_TRACE ("sound " + std::to_string (c.sound) + ", mode " + std::to_string (c.mode) + ", blocks of "
                  + std::to_string (c.blockSize) + ", " + std::to_string (c.channels) + " channel(s)");
    const auto bypassed = renderHash (c, true), live = renderHash (c, false);
    EXPECT_EQ (bypassed, c.bypassedHash) << "bypassed: 0x" << std::hex << bypassed;
    EXPECT_EQ (live, c.liveHash) << "live: 0x" << std::hex << live;
}

INSTANTIATE_TEST_SUITE_P (Cases, PinnedRender, testing::Range (0, (int) std::size (cases)));
} // namespace pinnedrendertests
} // namespace
