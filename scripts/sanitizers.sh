#!/usr/bin/env bash
# The tests under the sanitizers, built with clang 14:
#   build-asan/  every test, under AddressSanitizer and UndefinedBehaviorSanitizer;
#   build-tsan/  the concurrency test, under ThreadSanitizer.
# Debug builds at -O1, so JUCE's assertions and its leak detector are on. Any sanitizer
# report, leaked JUCE object or JUCE assertion fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-dependencies.sh"
source "$root/scripts/sanitizer-symbolizer.sh"

export UBSAN_OPTIONS="$symbolizer_options:halt_on_error=1:print_stacktrace=1:suppressions=$root/tests/sanitizers/ubsan.supp"
export ASAN_OPTIONS="$symbolizer_options:detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1"
export TSAN_OPTIONS="$symbolizer_options:halt_on_error=1:second_deadlock_stack=1"
export LSAN_OPTIONS="$symbolizer_options:suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"

# build_with SANITIZERS BUILD_DIR [TARGETS...]
build_with() {
    local sanitizers=$1 build=$2
    shift 2
    local flags="-fsanitize=$sanitizers -fno-omit-frame-pointer"
    [[ $sanitizers == *undefined* ]] && flags+=" -fsanitize-recover=undefined"
    # GNU ld takes many minutes over sanitized shared objects. JUCE links the plug-in
    # modules with --no-undefined, but a sanitized module leaves the sanitizer's
    # runtime to the executable that loads it: -z undefs, last on the line, allows that.
    local linking="-fsanitize=$sanitizers -fuse-ld=lld"
    CC=clang-14 CXX=clang++-14 "$root/scripts/configure.sh" "$build" \
        -DCMAKE_BUILD_TYPE=Debug -DQUILLBRAMBLE_BENCHMARKS=OFF \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
        -DCMAKE_EXE_LINKER_FLAGS="$linking" -DCMAKE_SHARED_LINKER_FLAGS="$linking" \
        -DCMAKE_MODULE_LINKER_FLAGS="$linking" -DCMAKE_CXX_STANDARD_LIBRARIES="-Wl,-z,undefs"
    cmake --build "$build" ${1:+--target "$@"}
}

# run_tests BUILD_DIR [CTEST ARGS...]: the sanitizers fail a test by its exit code;
# JUCE only prints its leak reports and assertions, so the log is searched for them,
# and for a symbolizer that failed to start, which would leave reports unmatched.
run_tests() {
    local build=$1
    shift
    ctest --test-dir "$build" --output-on-failure "$@"
    local log=$build/Testing/Temporary/LastTest.log
    if grep -E -n "Leaked objects detected|JUCE Assertion failure|external symbolizer" "$log"; then
        echo "sanitizers: see the lines above; the whole log is in $log" >&2
        exit 1
    fi
}

build_with address,undefined "$root/build-asan"
run_tests "$root/build-asan"

build_with thread "$root/build-tsan" concurrency_tests
run_tests "$root/build-tsan" -R '^Concurrency\.'
