#!/usr/bin/env bash
# The server's figures, each configuration RUNS times (default 3): the ranking at 10,000 and
# 1,000,000 players over 50 connections, 1,000 connections, and 50 and 1,000 connections
# answered while 1,000 slow clients hold theirs open. On a shared machine read the ratios.
# Run it on the benchmark cores: taskset -c 2-5 bench/server/server_figures.sh
#   bench/server/server_figures.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
runs=${RUNS:-3}
load="$build/bench/server/bench_server_load"
# Two thousand sockets and more in one process.
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"
for ((run = 1; run <= runs; ++run)); do
    echo "== run $run of $runs"
    "$load" --connections 50 --requests 1000 --players 10000
    "$load" --connections 50 --requests 200 --players 1000000
    "$load" --connections 1000 --requests 50 --players 10000
    "$load" --connections 50 --requests 1000 --players 10000 --slow 1000
    "$load" --connections 1000 --requests 50 --players 10000 --slow 1000
done
