#!/usr/bin/env bash
# Instructions per frame of the engine (processStereo plus the per-block
# updateParameters), counted by callgrind: stable, unlike timings.
# Usage: bench/callgrind.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
profile="$build/bench/engine_profile"
blocks=1000
frames=$((blocks * 512))

for heads in 1 2 3 4; do
    out=$(mktemp)
    valgrind --tool=callgrind --callgrind-out-file="$out" \
        --toggle-collect='ostra::Quillbramble::processStereo*' \
        --toggle-collect='ostra::Quillbramble::updateParameters*' \
        "$profile" "$heads" "$blocks" > /dev/null 2>&1
    total=$(callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
    rm -f "$out"
    awk -v h="$heads" -v t="$total" -v f="$frames" 'BEGIN { printf "%d head(s): %.1f instructions per frame\n", h, t / f }'
done
