#!/usr/bin/env bash
# Builds the saved state's fuzzer with clang 14 (libFuzzer, ASan, UBSan) into
# build-fuzz/ and runs it for a bounded time, 60 seconds unless given:
#   scripts/fuzz.sh [SECONDS]
# Any crash, leak, sanitizer report, time-out or broken check fails; the input that
# did it is left in build-fuzz/artifacts/, the log in build-fuzz/fuzz.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
seconds=${1:-60}

"$root/scripts/install-dependencies.sh"
source "$root/scripts/sanitizer-symbolizer.sh"

# Everything is instrumented, the framework included: its parser is what is fuzzed.
# -O1 keeps the build short on small machines. Reports are recoverable only so that
# tests/sanitizers/ubsan.supp can name those known in the framework; every other halts.
flags="-fsanitize=address,undefined,fuzzer-no-link -fsanitize-recover=undefined -fno-omit-frame-pointer -g"
export ASAN_OPTIONS="$symbolizer_options"
export UBSAN_OPTIONS="$symbolizer_options:halt_on_error=1:print_stacktrace=1:suppressions=$root/tests/sanitizers/ubsan.supp"
launcher=()
if command -v ccache > /dev/null; then
    export CCACHE_SLOPPINESS=time_macros
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

CC=clang-14 CXX=clang++-14 cmake -S "$root/tests/fuzz" -B "$build" -G Ninja "${launcher[@]}" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" > /dev/null
cmake --build "$build" --target state_fuzzer state_fuzz_seeds

seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds" "$build/corpus" "$build/artifacts"
"$build/state_fuzz_seeds" "$seeds"

# A 2 MB stack, as small host threads have: a deep document that slipped through
# would overflow it well within the length limit.
log=$build/fuzz.log
if ! (
    ulimit -s 2048
    "$build/state_fuzzer_artefacts/Release/state_fuzzer" \
        -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
        -dict="$root/tests/fuzz/state.dict" -artifact_prefix="$build/artifacts/" \
        -print_final_stats=1 "$build/corpus" "$seeds"
) > "$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: failed; the input is in $build/artifacts/, the whole log in $log" >&2
    exit 1
fi
grep -E '^(Done|stat::)' "$log"
