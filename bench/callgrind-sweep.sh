#!/usr/bin/env bash
# Instructions per frame of the engine's block path at each setting a user holds, once
# the read pointer has settled: the count over a turn of the ring (750 blocks, 8 s at
# 48 kHz) after 1200 blocks to settle, from callgrind (stable from run to run). Every head
# count at every heads' offset from -0.75 to 0.75, buffer 0.1, 1 and 3.9 s and head ratio
# 1 and 1.5, then frozen and at 96 kHz at the defaults; for each head count, the
# defaults' cost (offset 0, 1 s, ratio 1), the dearest setting's and their ratio.
# Usage: bench/callgrind-sweep.sh [BUILD_DIR [SET]]
set -euo pipefail
build=${1:-build}
profile="$build/bench/engine_profile"
settle=1200
turn=750

# Instructions in the first BLOCKS blocks: total BLOCKS HEADS OFFSET BUFFER RATIO [RATE [frozen]]
total() {
    local out
    out=$(mktemp)
    valgrind --tool=callgrind --callgrind-out-file="$out" \
        --toggle-collect='ostra::Quillbramble::process(*' \
        --toggle-collect='ostra::Quillbramble::updateParameters*' \
        "$profile" "$2" "$1" block "$set" "${@:3}" > /dev/null 2>&1
    callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'
    rm -f "$out"
}

# The last instruction set the build and the machine can run.
best_set() {
    local best=scalar
    for s in sse2 avx2 neon; do
        local status=0
        "$profile" 1 1 block "$s" > /dev/null 2>&1 || status=$?
        [[ $status -eq 0 ]] && best=$s
    done
    echo "$best"
}

# One setting's steady cost: point HEADS NAME OFFSET BUFFER RATIO [RATE [frozen]]
point() {
    local frames
    frames=$((turn * 512))
    local before after
    before=$(total "$settle" "$1" "${@:3}")
    after=$(total $((settle + turn)) "$1" "${@:3}")
    awk -v h="$1" -v n="$2" -v a="$before" -v b="$after" -v f="$frames" \
        'BEGIN { printf "%d\t%s\t%.1f\n", h, n, (b - a) / f }'
}
set=${2:-$(best_set)}
export -f total point
export profile set settle turn
{
    for heads in 1 2 3 4; do
        for ratio in 1 1.5; do
            for buffer in 0.1 1 3.9; do
                for offset in -0.75 -0.5 -0.25 0 0.25 0.5 0.75; do
                    printf '%s\0' "$heads" "offset $offset, $buffer s, ratio $ratio" "$offset" "$buffer" "$ratio" "" ""
                done
            done
        done
        printf '%s\0' "$heads" "frozen" 0 1 1 48000 frozen
        printf '%s\0' "$heads" "96 kHz" 0 1 1 96000 ""
    done
} | xargs -0 -n 7 -P "$(nproc)" bash -c 'point "$1" "$2" "$3" "$4" "$5" ${6:+"$6"} ${7:+"$7"}' _ | sort -t$'\t' -k1,1n -k2,2 > "${TMPDIR:-/tmp}/callgrind-sweep.$$"

echo "$set: instructions per frame of the block path, settled"
awk -F'\t' '
    { cost[$1, $2] = $3; if (! ($2 in seen)) { seen[$2] = 1; order[++n] = $2 } if ($3 > worst[$1]) { worst[$1] = $3; dearest[$1] = $2 } }
    END {
        printf "%-30s %8s %8s %8s %8s\n", "setting", "1 head", "2 heads", "3 heads", "4 heads"
        for (i = 1; i <= n; ++i)
            printf "%-30s %8.1f %8.1f %8.1f %8.1f\n", order[i], cost[1, order[i]], cost[2, order[i]], cost[3, order[i]], cost[4, order[i]]
        printf "\n%-6s %9s   %-30s %8s %11s\n", "heads", "defaults", "dearest setting", "cost", "× defaults"
        for (h = 1; h <= 4; ++h) {
            d = cost[h, "offset 0, 1 s, ratio 1"]
            printf "%-6d %9.1f   %-30s %8.1f %10.3f×\n", h, d, dearest[h], worst[h], worst[h] / d
        }
    }' "${TMPDIR:-/tmp}/callgrind-sweep.$$"
rm -f "${TMPDIR:-/tmp}/callgrind-sweep.$$"
