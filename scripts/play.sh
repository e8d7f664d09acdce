#!/usr/bin/env bash
# Sets up what is missing, builds, and plays: the window where there is a display, the headless
# game where there is none. Extra arguments go to the game.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
# The same build folder as the tests use, so running both builds once.
SKARDEN_TARGETS="skarden skarden-server savetool" bash "$here/scripts/build.sh" build -DCMAKE_BUILD_TYPE=Release
exec "$here/build/app/skarden" "$@"
