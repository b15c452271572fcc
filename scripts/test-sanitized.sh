#!/usr/bin/env bash
# Builds the plug-in library and its tests with the address and undefined-behaviour sanitizers
# (build-asan) and runs them all, each fuzz target included for a bounded time; then builds the
# tests that run two threads with the thread sanitizer (build-tsan) and runs those. Clang is used
# when installed (it brings libFuzzer); with another compiler the fuzz targets run under their
# plain driver. HALMO_FUZZ_SECONDS sets how long each fuzz target runs (default 45).
#
# build-asan is the one tree of the test run built without precompiled headers, as a configure
# without options builds: a file that uses a JUCE module or a standard header it does not include
# itself fails to compile there, where the precompiled header would have brought it. It builds the
# plug-in's code and every test, and its programs serve only the tests; build/ keeps the
# precompiled headers, as the speed figures are measured on its benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALMO_BUILD_BENCHMARKS=OFF)
if command -v clang++ > /dev/null; then
  options+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi

cmake -S . -B build-asan "${options[@]}" -DHALMO_PRECOMPILED_HEADERS=OFF \
    -DHALMO_SANITIZE=address,undefined -DHALMO_FUZZ_SECONDS="${HALMO_FUZZ_SECONDS:-45}"
cmake --build build-asan
(cd build-asan && xvfb-run -a ctest --output-on-failure -j "$(nproc)")

cmake -S . -B build-tsan "${options[@]}" -DHALMO_PRECOMPILED_HEADERS=ON -DHALMO_SANITIZE=thread
cmake --build build-tsan --target halmo_thread_tests
(cd build-tsan && xvfb-run -a ctest --output-on-failure -L threads)
