// What a host waits for when it opens the plug-in's window: the editor's construction (every page,
// control and attachment) and its first full frame, painted into an image as a window would be.
//
//   build/bench/halmo_benchmarks --benchmark_filter=openEditor

#include "core/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
// Wall time: an editor opens on the message thread, and what the user waits for includes any
// time that thread spends blocked.
double wallSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

void openEditor (benchmark::State& state)
{
    auto processor = std::make_unique<QuoraneHalmoAudioProcessor>();
    processor->prepareToPlay (48000.0, 256);

    for (auto _ : state)
    {
        const double start = wallSeconds();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        const auto frame = editor->createComponentSnapshot (editor->getLocalBounds());
        const double seconds = wallSeconds() - start;
        benchmark::DoNotOptimize (frame.getWidth());
        state.SetIterationTime (seconds);

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    processor->releaseResources();
}

BENCHMARK (openEditor)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);
} // namespace
