#!/usr/bin/env bash
# Builds the VST3 bundle with profile-guided optimisation (scripts/build-profiled.sh), installs it
# for the current user and renders a short demo through the installed copy, exactly as a host
# would load it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-profiled.sh --target QuoraneHalmo_VST3 halmo-host

bundle="build-pgo/QuoraneHalmo_artefacts/Release/VST3/Quorane Halmo.vst3"
install_dir="$HOME/.vst3"
mkdir -p "$install_dir"
rm -rf "$install_dir/Quorane Halmo.vst3"
cp -r "$bundle" "$install_dir/"
echo "Installed $install_dir/Quorane Halmo.vst3"

build-pgo/tools/host/halmo-host "$install_dir/Quorane Halmo.vst3" --out build-pgo/demo.wav
