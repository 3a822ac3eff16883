#!/usr/bin/env bash
# Builds the saved state's fuzzer with clang 14 (libFuzzer, ASan, UBSan) in the
# sanitizers' build folder, build-asan/ (the fuzz preset, which is the asan build), and
# runs it for a bounded time, 60 seconds unless given:
#   scripts/fuzz.sh [SECONDS]
# Any crash, leak, sanitizer report, time-out or broken check fails; the input that
# did it is left in build-asan/fuzz/artifacts/, the log in build-asan/fuzz/fuzz.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}

"$root/scripts/install-dependencies.sh"
source "$root/scripts/sanitizer-options.sh"

# Everything is instrumented, the framework included: its parser is what is fuzzed.
cd "$root"
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz
build=$root/build-asan

fuzz=$build/fuzz
seeds=$fuzz/seeds
rm -rf "$seeds"
mkdir -p "$seeds" "$fuzz/corpus" "$fuzz/artifacts"
"$build/tests/fuzz/state_fuzz_seeds" "$seeds"

# A 2 MB stack, as small host threads have: a deep document that slipped through
# would overflow it well within the length limit.
log=$fuzz/fuzz.log
if ! (
    ulimit -s 2048
    "$build/tests/fuzz/state_fuzzer" \
        -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
        -dict="$root/tests/fuzz/state.dict" -artifact_prefix="$fuzz/artifacts/" \
        -print_final_stats=1 "$fuzz/corpus" "$seeds"
) > "$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: failed; the input is in $fuzz/artifacts/, the whole log in $log" >&2
    exit 1
fi
grep -E '^(Done|stat::)' "$log"
