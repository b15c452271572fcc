// Renders the engine through its audio callback with every voice of a performance mode held, as
// a host would drive it, and reports how many times faster than real time it runs on one core and
// how much of its real-time budget the slowest single block took.
//
//   build/bench/halmo_benchmarks [--benchmark_filter=...] [--benchmark_repetitions=5]

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sched.h>
#include <unistd.h>

namespace
{
using namespace bench;

// Holds every voice of the mode, renders past the notes' attacks and then measures the audio
// callback. Modulation is live (the LFOs, random generators, drift walks and every route move
// each sample, as the sound's settings ask) unless `bypassed` sets "Modulation Bypass". `sound` is
// as makeProcessor takes it.
void measureHeldNotes (benchmark::State& state, int mode, int blockSize, bool bypassed, int sound = firstSound)
{
    auto processor = makeProcessor (sound);
    setPerformanceMode (*processor, mode);
    setModulationBypass (*processor, bypassed);
    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    startHeldNotes (*processor, mode, block);

    // Past the attacks, into the held part of the notes.
    for (int rendered = blockSize; rendered < static_cast<int> (0.25 * sampleRate); rendered += blockSize)
        processor->processBlock (block, midi);

    double total = 0.0, worst = 0.0;
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        const double start = threadSeconds();
        processor->processBlock (block, midi);
        const double seconds = threadSeconds() - start;
        benchmark::DoNotOptimize (block.getReadPointer (0));

        state.SetIterationTime (seconds);
        total += seconds;
        worst = std::max (worst, seconds);
        ++blocks;
    }

    const double budget = blockSize / sampleRate;
    int sounding = 0;
    for (const auto& voice : processor->engine.voices)
        sounding += voice.active ? 1 : 0;

    if (sound >= 0)
        state.SetLabel (processor->presetLibrary.factoryPresets[(size_t) sound].name.toStdString());
    state.counters["voices"] = sounding;
    state.counters["realtime_factor"] = total > 0.0 ? static_cast<double> (blocks) * budget / total : 0.0;
    state.counters["worst_block_of_budget"] = worst / budget;
    state.counters["worst_block_us"] = worst * 1.0e6;
    processor->releaseResources();
}

int modeArgument (const benchmark::State& state) { return static_cast<int> (state.range (0)); }
int blockArgument (const benchmark::State& state) { return static_cast<int> (state.range (1)); }
bool bypassArgument (const benchmark::State& state, int index) { return state.range (index) != 0; }

// The first factory sound, the one a new instance opens on.
void renderHeldNotes (benchmark::State& state)
{
    measureHeldNotes (state, modeArgument (state), blockArgument (state), bypassArgument (state, 2));
}

void renderHeldNotesDefaultSound (benchmark::State& state)
{
    measureHeldNotes (state, modeArgument (state), blockArgument (state), bypassArgument (state, 2), defaultSound);
}

BENCHMARK (renderHeldNotes)
    ->ArgNames ({ "mode", "block", "bypass" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 64, 256, 1024 }, { 0, 1 } })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (renderHeldNotesDefaultSound)
    ->ArgNames ({ "mode", "block", "bypass" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 256 }, { 0, 1 } })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

// Full mode with every voice held on factory sound state.range (0): which sounds cost the most.
void renderFactorySound (benchmark::State& state)
{
    measureHeldNotes (state, 0, 256, bypassArgument (state, 1), static_cast<int> (state.range (0)));
}

BENCHMARK (renderFactorySound)
    ->ArgNames ({ "sound", "bypass" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, 49, 1), { 0, 1 } })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

// A played passage in Full mode rather than held notes: chords of four that move every 60 ms, so
// that notes start while others ring, the voice limit is passed (voices are stolen) and released
// notes and the effects ring out after the last chord. Each iteration plays the passage from a
// silent instance; the counters give its real-time factor and its slowest block. state.range (0)
// is the factory sound, or defaultSound for every parameter at its default; state.range (1) sets
// "Modulation Bypass".
void playPassage (benchmark::State& state)
{
    constexpr int blockSize = PlayedPassage::blockSize;
    const auto sound = static_cast<int> (state.range (0));
    auto processor = makeProcessor (sound);
    setPerformanceMode (*processor, 0);
    setModulationBypass (*processor, bypassArgument (state, 1));
    constexpr int passageBlocks = PlayedPassage::blocksWithTails (3.0);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    double total = 0.0, worst = 0.0;
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        processor->releaseResources();
        processor->prepareToPlay (sampleRate, blockSize);
        state.ResumeTiming();

        double passage = 0.0;
        for (int b = 0; b < passageBlocks; ++b)
        {
            PlayedPassage::midiOfBlock (b, midi);

            const double start = threadSeconds();
            processor->processBlock (block, midi);
            const double seconds = threadSeconds() - start;
            benchmark::DoNotOptimize (block.getReadPointer (0));
            passage += seconds;
            worst = std::max (worst, seconds);
            ++blocks;
        }
        state.SetIterationTime (passage);
        total += passage;
    }

    const double budget = blockSize / sampleRate;
    state.SetLabel (sound < 0 ? std::string ("default sound") : processor->presetLibrary.factoryPresets[(size_t) sound].name.toStdString());
    state.counters["realtime_factor"] = total > 0.0 ? static_cast<double> (blocks) * budget / total : 0.0;
    state.counters["worst_block_of_budget"] = worst / budget;
    state.counters["worst_block_us"] = worst * 1.0e6;
}

BENCHMARK (playPassage)
    ->ArgNames ({ "sound", "bypass" })
    ->ArgsProduct ({ { defaultSound, 0 }, { 0, 1 } })
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);

// The effects chain alone in "Full", on a steady stereo noise: with the stages the sound a new
// instance opens on switches on (stages 0), or with every stage on and audible (stages 1). A stage
// switched on with a wet share of 0 costs next to nothing, and the factory sounds keep the shares of
// the stages they leave off at 0: so stages 1 sets the shares as well. The counter "stages" gives
// how many of the seven wet stages were sounding when the measurement ended. Its cost does not
// grow with voices.
void runEffectsChain (benchmark::State& state)
{
    const bool everyStage = state.range (0) != 0;
    const auto blockSize = static_cast<int> (state.range (1));

    auto processor = std::make_unique<QuoraneHalmoAudioProcessor>();
    setPerformanceMode (*processor, 0);
    processor->prepareToPlay (sampleRate, blockSize);
    if (everyStage)
    {
        auto& s = processor->engine.settings;
        s.chorus = s.ensemble = s.dimension = s.sparkleGlowEnabled = s.delayEnabled = s.reverb = true;
        s.chorusAmount = s.ensembleAmount = s.dimensionAmount = s.reverbAmount = 0.7f;
        s.chorusMix = s.ensembleMix = s.dimensionMix = s.sparkleMix = s.glowMix = s.reverbMix = 0.3f;
        s.delayMix = 0.2f;
    }

    juce::Random random (3);
    juce::AudioBuffer<float> source (2, blockSize), block (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            source.setSample (ch, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));

    const auto processOnce = [&]
    {
        block.makeCopyOf (source, true);
        processor->engine.processEffects (block, block.getMagnitude (0, blockSize));
    };
    for (int rendered = 0; rendered < static_cast<int> (0.5 * sampleRate); rendered += blockSize)
        processOnce();

    double total = 0.0;
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        const double start = threadSeconds();
        processOnce();
        const double seconds = threadSeconds() - start;
        benchmark::DoNotOptimize (block.getReadPointer (0));
        state.SetIterationTime (seconds);
        total += seconds;
        ++blocks;
    }

    const auto& p = processor->engine;
    int sounding = 0;
    for (const float share : { p.chorusMixSmoothed, p.ensembleMixSmoothed, p.dimensionMixSmoothed, p.glassMixSmoothed, p.glowMixSmoothed,
                               p.echoLevel, p.reverbLevel })
        sounding += share > 0.001f ? 1 : 0;
    state.counters["stages"] = sounding;
    state.counters["realtime_factor"] = total > 0.0 ? static_cast<double> (blocks) * blockSize / sampleRate / total : 0.0;
    state.counters["ns_per_sample"] = blocks > 0 ? total * 1.0e9 / static_cast<double> (blocks * blockSize) : 0.0;
}

BENCHMARK (runEffectsChain)
    ->ArgNames ({ "stages", "block" })
    ->ArgsProduct ({ { 0, 1 }, { 64, 512 } })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    // One core, the same one throughout: a thread that migrates measures the moves as well.
    cpu_set_t oneCore;
    CPU_ZERO (&oneCore);
    CPU_SET (sched_getcpu(), &oneCore);
    sched_setaffinity (0, sizeof (oneCore), &oneCore);

    // The processor reads and creates its preset folder under HOME: keep the user's untouched.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("halmo-bench-" + juce::String (static_cast<int> (getpid())));
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    home.deleteRecursively();
    return 0;
}
