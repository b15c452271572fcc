// What a host waits for when it creates an instance: the processor's constructor, which reads
// the favourites, scans the user presets, generates the factory bank and loads its first sound.
//
//   build/bench/halmo_benchmarks --benchmark_filter='construct|FactoryBank'

#include "BenchSupport.h"
#include "presets/FactoryBank.h"
#include "presets/FavouritesFile.h"
#include "presets/PresetFile.h"
#include "presets/PresetFolder.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using bench::threadSeconds;

// Construction only; the destructor runs outside the measured time.
void constructProcessor (benchmark::State& state)
{
    for (auto _ : state)
    {
        const double start = threadSeconds();
        auto processor = std::make_unique<QuoraneHalmoAudioProcessor>();
        state.SetIterationTime (threadSeconds() - start);
        benchmark::DoNotOptimize (processor.get());
    }
}

// The constructor with a preset folder of state.range (0) user presets and a favourites file.
void constructProcessorWithUserPresets (benchmark::State& state)
{
    const auto folder = getPresetFolder();
    juce::StringArray keys;
    for (int i = 0; i < state.range (0); ++i)
    {
        PresetRecord record;
        record.name = "User Sound " + juce::String (i);
        folder.getChildFile (record.name + presetFileExtension).replaceWithText (writePresetText (record));
        keys.add (makeFavouriteKey (record.name, false));
    }
    folder.getChildFile (presetlibrary::favouritesFileName).replaceWithText (makeFavouritesText (keys));

    for (auto _ : state)
    {
        const double start = threadSeconds();
        auto processor = std::make_unique<QuoraneHalmoAudioProcessor>();
        state.SetIterationTime (threadSeconds() - start);
        benchmark::DoNotOptimize (processor->presetLibrary.userPresets.data());
    }

    folder.deleteRecursively();
}

void generateFactoryBank (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto bank = factorybank::buildFactoryBank();
        benchmark::DoNotOptimize (bank.data());
    }
}

BENCHMARK (constructProcessor)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (constructProcessorWithUserPresets)->Arg (100)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (generateFactoryBank)->Unit (benchmark::kMicrosecond);
} // namespace
