#!/usr/bin/env bash
# Builds the binary serializer's fuzz target with clang's libFuzzer and the sanitizers, and runs
# it for a bounded time (default 60 s) seeded by the corpus and the real samples.
# scripts/fuzz.sh [SECONDS]. New findings go to build-fuzz/findings, never into the tree.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
out=$here/build-fuzz
mkdir -p "$out/findings" "$out/work"
cd "$here"
clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
  tests/engine/serialization/fuzz/NrbfFuzz.cpp tests/engine/serialization/NrbfExercise.cpp \
  engine/serialization/*.cpp -o "$out/nrbf_fuzz"
# The first folder is where libFuzzer adds inputs; the tree's corpus is only read.
"$out/nrbf_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -artifact_prefix="$out/findings/" -print_final_stats=1 \
  "$out/work" tests/engine/serialization/corpus tests/data/nrbf 2> "$out/fuzz.log" || {
  tail -40 "$out/fuzz.log"; echo "fuzz: a finding is in $out/findings" >&2; exit 1; }
grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$out/fuzz.log" | tr '\n' ' '
echo
echo "fuzz: $seconds s clean"
