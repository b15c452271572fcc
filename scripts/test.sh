#!/usr/bin/env bash
# Builds everything and runs every test: unit tests and the host-level tests that load the built
# bundle, then the same under the sanitizers with the fuzz targets (scripts/test-sanitized.sh).
# Tests run under a virtual display, each with a home folder of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/configure.sh
cmake --build build
(cd build && xvfb-run -a ctest --output-on-failure -j "$(nproc)")
bash scripts/test-sanitized.sh
