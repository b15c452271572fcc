#!/usr/bin/env bash
# Builds the plug-in library and its tests with the address and undefined-behaviour sanitizers
# (build-asan) and runs them all, each fuzz target included for a bounded time; then builds the
# tests that run two threads with the thread sanitizer (build-tsan) and runs those. Clang is used
# when installed (it brings libFuzzer); with another compiler the fuzz targets run under their
# plain driver. HALMO_FUZZ_SECONDS sets how long each fuzz target runs (default 45).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALMO_BUILD_BENCHMARKS=OFF -DHALMO_PRECOMPILED_HEADERS=ON)
if command -v clang++ > /dev/null; then
  options+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi

cmake -S . -B build-asan "${options[@]}" -DHALMO_SANITIZE=address,undefined -DHALMO_FUZZ_SECONDS="${HALMO_FUZZ_SECONDS:-45}"
cmake --build build-asan
(cd build-asan && xvfb-run -a ctest --output-on-failure -j "$(nproc)")

cmake -S . -B build-tsan "${options[@]}" -DHALMO_SANITIZE=thread
cmake --build build-tsan --target halmo_thread_tests
(cd build-tsan && xvfb-run -a ctest --output-on-failure -L threads)
