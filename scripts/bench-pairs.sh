#!/usr/bin/env bash
# Compares the speed of two benchmark runs in alternating pairs on one core: for each pair it runs
# A and B one after the other (B first in every second pair, so that a core slowing down or
# speeding up weighs on both alike) and prints the ratio of their real-time factors, A over B; then
# the median of the ratios. Above 1, A is the faster.
#
#   bash scripts/bench-pairs.sh CORE PAIRS BIN_A FILTER_A BIN_B FILTER_B [benchmark options...]
#
# Two builds of one benchmark (each binary copied aside, so that a rebuild cannot change it halfway):
#   bash scripts/bench-pairs.sh 5 8 /tmp/new/halmo_benchmarks 'renderFactorySound/sound:0/bypass:0' \
#                                   /tmp/old/halmo_benchmarks 'renderFactorySound/sound:0/bypass:0'
# Live over bypassed in one build (default sound, Full mode, blocks of 256):
#   bash scripts/bench-pairs.sh 5 6 build/bench/halmo_benchmarks 'renderHeldNotesDefaultSound/mode:0/block:256/bypass:0' \
#                                   build/bench/halmo_benchmarks 'renderHeldNotesDefaultSound/mode:0/block:256/bypass:1'
#
# Each filter should name one benchmark (only the first real-time factor a run prints is read).
# Choose an idle core, and keep builds off it. HALMO_KERNELS=sse2|avx2|avx512 in the environment
# picks the kernels' instruction set for both runs.
set -euo pipefail
if [ $# -lt 6 ]; then
  sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
core=$1; pairs=$2; binA=$3; filterA=$4; binB=$5; filterB=$6; shift 6
extra=("$@")

factor() {
  local value
  value=$(taskset -c "$core" "$1" --benchmark_filter="$2" --benchmark_min_time=1.5 "${extra[@]}" 2>/dev/null \
    | grep -o 'realtime_factor=[0-9.e+-]*' | head -1 | cut -d= -f2)
  if [ -z "$value" ]; then
    echo "no realtime_factor from $1 --benchmark_filter='$2'" >&2
    exit 1
  fi
  echo "$value"
}

ratios=()
for ((p = 0; p < pairs; ++p)); do
  if (( p % 2 == 0 )); then a=$(factor "$binA" "$filterA"); b=$(factor "$binB" "$filterB")
  else b=$(factor "$binB" "$filterB"); a=$(factor "$binA" "$filterA"); fi
  r=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')
  echo "pair $p: A $a  B $b  A/B $r"
  ratios+=("$r")
done

printf '%s\n' "${ratios[@]}" | sort -g | awk '
  { v[NR] = $1 }
  END {
    median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "median A/B %.3f  (min %.3f, max %.3f)\n", median, v[1], v[NR]
  }'
