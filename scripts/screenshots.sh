#!/usr/bin/env bash
# Writes the README's pictures of the game: one PNG per screen, rendered by the built game in a
# hidden window (run it under xvfb-run where there is no display). Each picture starts from a
# fresh data folder, so it shows a new player. Usage:
#   screenshots.sh [output folder (default docs/)] [game (default build/app/skarden)]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/docs}
game=${2:-$here/build/app/skarden}
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

# shot NAME ARGUMENTS...: docs/screenshot-NAME.png from the game run with those arguments.
shot() {
  local name=$1
  shift
  rm -rf "${data:?}/$name"
  "$game" --language English --data-dir "$data/$name" --screenshot "$out/screenshot-$name.png" "$@" \
    > "$data/$name.log" 2>&1 || { cat "$data/$name.log" >&2; echo "screenshots: $name failed" >&2; exit 1; }
  echo "screenshots: $out/screenshot-$name.png"
}

# One line a screen.
shot lobby --state lobby --frames 45
shot flight --autoplay 1 --taps perfect --frames 400
shot result --state result --frames 90
shot leaderboard --state leaderboard --frames 45
shot settings --state settings --frames 45
shot garage --state garage --frames 90
shot video --state video --frames 45
