#!/usr/bin/env bash
# The window's speed as a player without a GPU sees it: Mesa's software renderer on two cores
# under a 1280x720 virtual display. In one run it measures
#   - the built-in player's round in the game's window (`skarden --fps`), uncapped, for its
#     first 25 seconds (the lobby, the run-up and the flight);
#   - an empty frame: the game's window with a scene of one camera;
#   - glxgears at the same size;
#   - the time to the first frame on screen, the game's against a bare SDL + OpenGL window;
# each RUNS times (default 3) on the cores CORES (default 13,14), and prints the best run of
# each and the ratios. The machine may
# be shared, and other work only ever slows a run down, so the best of several runs is the
# figure that compares; the spread shows how noisy the run was.
#   bash bench/window/frame_rate.sh [BUILD_DIR]
set -euo pipefail

build=$(realpath "${1:-build}")
runs=${RUNS:-3}
game="$build/app/skarden"
bare="$build/bench/window/bench_window_bare"
for program in "$game" "$bare"; do
    [[ -x "$program" ]] || { echo "missing $program: build first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/content/Scenes" "$work/content/Config"
source_content=$(dirname "$(realpath "$0")")/../../content
cp "$source_content"/Config/SaveKey* "$work/content/Config/"
cat >"$work/content/Scenes/Empty.json" <<'JSON'
{"objects": [{"name": "Camera", "components": [{"type": "Camera"}]}]}
JSON

software() {
    LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy taskset -c "${CORES:-13,14}" \
        xvfb-run -a -s "-screen 0 1280x720x24" "$@" 2>&1
}

# The mean of the "Frame rate:" lines after the first (the first second includes start-up).
mean_fps() {
    awk '/Frame rate:/ { n++; if (n > 1) { sum += $4; count++ } }
         END { if (count) printf "%.1f", sum / count; else print "0" }'
}
first_frame() {
    awk '/First frame on screen/ { for (i = 1; i <= NF; i++) if ($i == "s") print $(i - 1) }' |
        head -n 1
}
best() { sort -g | tail -n 1; }
least() { sort -g | head -n 1; }

round=() empty=() gears=() first=() bare_first=()
for ((i = 1; i <= runs; i++)); do
    rm -rf "$work/data"
    out=$(software timeout -k 3 25 "$game" --autoplay 1 --fps --frame-rate 1000 --seed 1 \
        --data-dir "$work/data" || true)
    round+=("$(mean_fps <<<"$out")")
    first+=("$(first_frame <<<"$out")")
    out=$(software "$game" --content "$work/content" --scene Scenes/Empty --frames 4000 --fps \
        --frame-rate 1000 --data-dir "$work/data" || true)
    empty+=("$(mean_fps <<<"$out")")
    out=$(software timeout 12 glxgears -geometry 1280x720 || true)
    gears+=("$(awk '/FPS/ { v = $(NF - 1) } END { print v + 0 }' <<<"$out")")
    bare_first+=("$( (software "$bare" || true) | first_frame)")
    echo "run $i: round ${round[-1]} fps, empty frame ${empty[-1]} fps, glxgears ${gears[-1]} fps," \
        "first frame ${first[-1]} s (bare window ${bare_first[-1]} s)"
done

r=$(printf '%s\n' "${round[@]}" | best)
e=$(printf '%s\n' "${empty[@]}" | best)
g=$(printf '%s\n' "${gears[@]}" | best)
f=$(printf '%s\n' "${first[@]}" | least)
b=$(printf '%s\n' "${bare_first[@]}" | least)
echo "best of $runs: round $r fps, empty frame $e fps, glxgears $g fps"
awk -v r="$r" -v e="$e" -v g="$g" 'BEGIN {
    printf "round / empty frame %.2f, round / glxgears %.2f (goal: round >= 60 fps)\n",
        r / e, r / g }'
awk -v f="$f" -v b="$b" 'BEGIN {
    printf "first frame %.3f s, bare window %.3f s, ratio %.2f (goal: < 0.3 s)\n", f, b, f / b }'
