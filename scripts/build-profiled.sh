#!/usr/bin/env bash
# Builds the Release tree build-pgo with profile-guided optimisation: an instrumented tree
# (build-pgo-train) renders a fixed workload (bench/ProfileTraining.cpp) to count which paths the
# render takes, then build-pgo is compiled with those counts. Output is the same bit for bit; the
# render runs faster. Arguments go to the final build, e.g. `--target QuoraneHalmo_VST3`.
# HALMO_BUILD_JOBS sets the parallel jobs of both builds (the build tool's default otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=()
[ -z "${HALMO_BUILD_JOBS:-}" ] || jobs=(-j "$HALMO_BUILD_JOBS")
profile="$PWD/build-pgo-train/profile"

cmake -S . -B build-pgo-train -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALMO_PRECOMPILED_HEADERS=ON \
    -DHALMO_BUILD_TESTS=OFF -DHALMO_PROFILE_GUIDED=GENERATE -DHALMO_PROFILE_DIR="$profile"
cmake --build build-pgo-train "${jobs[@]}" --target halmo_profile_training
# Counts add up over runs: start from none so that every build trains the same profile.
rm -rf "$profile"
build-pgo-train/bench/halmo_profile_training

cmake -S . -B build-pgo -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALMO_PRECOMPILED_HEADERS=ON \
    -DHALMO_PROFILE_GUIDED=USE -DHALMO_PROFILE_DIR="$profile"
# Every object must be compiled with the new profile.
cmake --build build-pgo --target clean
cmake --build build-pgo "${jobs[@]}" "$@"
