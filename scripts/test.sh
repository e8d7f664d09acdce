#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: the normal build first, then the same
# tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
jobs=$(nproc)

start=$(date +%s)
bash "$here/scripts/build.sh" build
ctest --test-dir "$here/build" --output-on-failure --parallel "$jobs" --timeout 300

bash "$here/scripts/build.sh" build-asan -DSKARDEN_SANITIZE=ON -DSKARDEN_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$here/build-asan" --output-on-failure --parallel "$jobs" --timeout 600
echo "test.sh: all tests passed in $(( $(date +%s) - start )) s"
