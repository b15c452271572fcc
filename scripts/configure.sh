#!/usr/bin/env bash
# Installs what the build needs and configures the Release build tree in ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALMO_PRECOMPILED_HEADERS=ON
