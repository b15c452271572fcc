// What a host waits for when it creates an instance: the processor's constructor, and the
// generation of the factory bank that the first preset load performs.
//
//   build/bench/halmo_benchmarks --benchmark_filter='construct|FactoryBank'

#include "core/PluginProcessor.h"
#include "presets/FactoryBank.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace
{
// CPU time of this thread, so that a busy machine does not count against the constructor.
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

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

// The constructor followed by the factory bank's first build, as when the first preset loads.
void constructProcessorWithFactoryBank (benchmark::State& state)
{
    for (auto _ : state)
    {
        const double start = threadSeconds();
        auto processor = std::make_unique<QuoraneHalmoAudioProcessor>();
        processor->ensureFactoryPresets();
        state.SetIterationTime (threadSeconds() - start);
        benchmark::DoNotOptimize (processor->factoryPresets.data());
    }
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
BENCHMARK (constructProcessorWithFactoryBank)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (generateFactoryBank)->Unit (benchmark::kMicrosecond);
} // namespace
