#!/usr/bin/env bash
# The long fuzzing run: every harness in turn, each until it has made
# RUNS executions or spent SECONDS, at the lowest priority, one at a time
# (the machine is shared). Writes build/fuzz/logs/<harness>.log and one line
# per harness to build/fuzz/logs/summary.txt: executions, seconds, peak
# memory and whether it found anything.
#   fuzz/long-run.sh [seconds per harness] [runs per harness] [harness...]
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-3600}
runs=${2:-10000000}
shift $(($# < 2 ? $# : 2))
if [ $# -gt 0 ]; then
    chosen=("$@")
else
    mapfile -t chosen < <("$top/fuzz/build-and-run.sh" list)
fi
logs="$top/build/fuzz/logs"
mkdir -p "$logs"
for name in "${chosen[@]}"; do
    start=$(date +%s)
    nice -n 19 "$top/fuzz/build-and-run.sh" "$name" "$seconds" -runs="$runs" \
        > "$logs/$name.log" 2>&1
    status=$?
    took=$(($(date +%s) - start))
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$name.log" | grep -o '[0-9]*$')
    rss=$(grep -o 'stat::peak_rss_mb: *[0-9]*' "$logs/$name.log" | grep -o '[0-9]*$')
    found=$(ls "$top/build/fuzz/$name"-{crash,leak,oom,timeout,slow-unit}-* 2>/dev/null | wc -l)
    printf '%-14s execs %-10s wall %5ss peak_rss %4s MB exit %s findings %s\n' \
        "$name" "${execs:-?}" "$took" "${rss:-?}" "$status" "$found" | tee -a "$logs/summary.txt"
done
