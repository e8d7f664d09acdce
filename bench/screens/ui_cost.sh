#!/usr/bin/env bash
# What drawing the interface costs in the window, as a player without a GPU sees it: Mesa's
# software renderer on two cores under a 1280x720 virtual display. In one run it measures the
# frames per second of
#   - the lobby (the game's window as it starts, a new player's), and
#   - the built-in player's round with its HUD (its first 20 seconds: the run-up and the flight),
# each with the interface and again with `--no-ui` (the same frames, the interface working but
# not drawn), RUNS times each (default 3), and prints the best run of each and what the
# interface costs: 1 - (frames per second with it) / (without it). Goal: under 15 %.
#   bash bench/screens/ui_cost.sh [BUILD_DIR]
set -euo pipefail

build=$(realpath "${1:-build}")
runs=${RUNS:-3}
game="$build/app/skarden"
[[ -x "$game" ]] || { echo "missing $game: build first" >&2; exit 1; }
cores=${CORES:-13,14}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

software() {
    LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy taskset -c "$cores" \
        xvfb-run -a -s "-screen 0 1280x720x24" "$@" 2>&1
}

# The mean of the "Frame rate:" lines after the first (the first second includes start-up).
mean_fps() {
    awk '/Frame rate:/ { n++; if (n > 1) { sum += $4; count++ } }
         END { if (count) printf "%.1f", sum / count; else print "0" }'
}
best() { sort -g | tail -n 1; }

lobby() {
    rm -rf "$work/data"
    software "$game" --frames 450 --fps --frame-rate 1000 --language English \
        --data-dir "$work/data" "$@" | mean_fps
}
round() {
    rm -rf "$work/data"
    (software timeout -k 3 20 "$game" --autoplay 1 --fps --frame-rate 1000 --seed 1 \
        --language English --data-dir "$work/data" "$@" || true) | mean_fps
}

lobby_ui=() lobby_bare=() round_ui=() round_bare=()
for ((i = 1; i <= runs; i++)); do
    lobby_ui+=("$(lobby)")
    lobby_bare+=("$(lobby --no-ui)")
    round_ui+=("$(round)")
    round_bare+=("$(round --no-ui)")
    echo "run $i: lobby ${lobby_ui[-1]} fps (no UI ${lobby_bare[-1]}), round ${round_ui[-1]} fps" \
        "(no UI ${round_bare[-1]})"
done

lu=$(printf '%s\n' "${lobby_ui[@]}" | best)
lb=$(printf '%s\n' "${lobby_bare[@]}" | best)
ru=$(printf '%s\n' "${round_ui[@]}" | best)
rb=$(printf '%s\n' "${round_bare[@]}" | best)
echo "best of $runs: lobby $lu fps (no UI $lb), round $ru fps (no UI $rb)"
awk -v lu="$lu" -v lb="$lb" -v ru="$ru" -v rb="$rb" 'BEGIN {
    printf "the interface costs %.1f %% of the lobby'"'"'s frame rate and %.1f %% of the round'"'"'s (goal: under 15 %%)\n",
        100 * (1 - lu / lb), 100 * (1 - ru / rb) }'
