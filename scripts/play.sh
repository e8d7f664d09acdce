#!/usr/bin/env bash
# Sets up what is missing, builds, and plays: the window where there is a display, the headless
# game where there is none. Extra arguments go to the game.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" build -DSKARDEN_TESTS=OFF -DSKARDEN_BENCH=OFF
exec "$here/build/app/skarden" "$@"
