#!/usr/bin/env bash
# Instructions per frame of the engine, counted by callgrind: stable, unlike
# timings. The frame path counts processStereo, the block path process, each with
# the per-block updateParameters; one table per instruction set the build and the
# machine can run (the engine takes the last).
# Usage: bench/callgrind.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
profile="$build/bench/engine_profile"
blocks=1000
frames=$((blocks * 512))

# Instructions per frame of one path: count PATH HEADS FUNCTION SET
count() {
    local out total
    out=$(mktemp)
    valgrind --tool=callgrind --callgrind-out-file="$out" \
        --toggle-collect="ostra::Quillbramble::$3" \
        --toggle-collect='ostra::Quillbramble::updateParameters*' \
        "$profile" "$2" "$blocks" "$1" "$4" > /dev/null 2>&1
    total=$(callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
    rm -f "$out"
    awk -v t="$total" -v f="$frames" 'BEGIN { printf "%.1f", t / f }'
}

for set in scalar sse2 avx2 neon; do
    status=0
    "$profile" 1 1 block "$set" > /dev/null 2>&1 || status=$?
    [[ $status -eq 3 ]] && continue
    echo "$set: instructions per frame    frame path  block path"
    for heads in 1 2 3 4; do
        printf "%d head(s)                    %11s %11s\n" "$heads" \
            "$(count frames "$heads" 'processStereo*' "$set")" "$(count block "$heads" 'process(*' "$set")"
    done
done
