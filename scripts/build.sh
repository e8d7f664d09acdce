#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh [FOLDER] [extra cmake options...]
# SKARDEN_TARGETS="a b" builds only those targets.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-build}
shift || true
jobs=$(nproc)
mkdir -p "$here/$folder"
cmake -S "$here" -B "$here/$folder" -G Ninja "$@" > "$here/$folder/configure.log" 2>&1 || {
  cat "$here/$folder/configure.log"; exit 1; }
targets=()
for target in ${SKARDEN_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$here/$folder" --parallel "$jobs" "${targets[@]}"
