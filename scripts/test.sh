#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: the normal build first, then the
# browser build's page in headless Chromium, then the same tests built with AddressSanitizer
# and UndefinedBehaviorSanitizer. The tests run under a virtual X display so the window and
# drawing tests have one on any machine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
jobs=$(nproc)
start=$(date +%s)

run_tests() {
  local folder=$1 timeout=$2
  xvfb-run -a -s "-screen 0 1280x720x24" \
    ctest --test-dir "$here/$folder" --output-on-failure --parallel "$jobs" --timeout "$timeout"
}

# The normal build is a release build, which is also what the benchmarks' figures describe.
# Warnings are errors here, in the project's own test run, never in a player's build.
bash "$here/scripts/build.sh" build -DCMAKE_BUILD_TYPE=Release -DSKARDEN_WERROR=ON
run_tests build 300

# The browser build, a release build too (its libraries are built once into build-web/deps and
# reused by every later run), and its page tests in headless Chromium.
SKARDEN_WEB_JOBS=$jobs SKARDEN_WEB_WERROR=ON bash "$here/scripts/web.sh" test

# The sanitizer's own record of dynamic thread-local blocks (kept by intercepting
# __tls_get_addr) goes wrong for Mesa's driver, and the leak check at exit then crashes reading
# a bogus range ("Tracer caught signal 11"), most often on 2 cores. Those blocks are ordinary
# heap blocks reachable from each thread's static TLS, which the check still scans, so without
# the interception nothing goes unseen.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1
# Leaks inside system graphics and sound drivers are theirs, not ours.
export LSAN_OPTIONS=suppressions=$here/tests/support/lsan.supp:print_suppressions=0
# Set before the build, since the build runs its own tools (sounds, sprite sheets) too.
bash "$here/scripts/build.sh" build-asan -DSKARDEN_SANITIZE=ON -DSKARDEN_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DSKARDEN_WERROR=ON
run_tests build-asan 600
echo "test.sh: all tests passed in $(( $(date +%s) - start )) s"
