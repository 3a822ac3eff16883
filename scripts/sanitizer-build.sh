# Sourced by scripts/sanitizers.sh and scripts/fuzz.sh (with $root set): the sanitizers'
# options and their builds. The tests and the saved state's fuzzer share one build under
# ASan and UBSan, which also carries libFuzzer's instrumentation, so the framework is
# compiled once for both.

# The suppressions in tests/sanitizers/ name functions, and a report that was not
# symbolized names none: it would fail the run as an unknown report, or pass one it
# should have failed. So the symbolizer is named for every sanitizer, and its absence
# stops the run before anything is built.
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
if [[ ! -x $symbolizer ]]; then
    echo "sanitizers: $symbolizer is missing (Debian package llvm-14): sanitizer reports" \
        "would carry no function names and tests/sanitizers/ could not match them" >&2
    exit 1
fi
symbolizer_options="external_symbolizer_path=$symbolizer:symbolize=1"

export UBSAN_OPTIONS="$symbolizer_options:halt_on_error=1:print_stacktrace=1:suppressions=$root/tests/sanitizers/ubsan.supp"
export ASAN_OPTIONS="$symbolizer_options:detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1"
export TSAN_OPTIONS="$symbolizer_options:halt_on_error=1:second_deadlock_stack=1"
export LSAN_OPTIONS="$symbolizer_options:suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"

asan_build=$root/build-asan
asan_sanitizers=address,undefined,fuzzer-no-link
tsan_build=$root/build-tsan

# build_with SANITIZERS BUILD_DIR [TARGETS...]: a Debug build with clang 14, so that
# JUCE's assertions and its leak detector are on; our code at -O1, most of the framework
# unoptimised (plugin/CMakeLists.txt says which). UBSan's reports are recoverable
# only so that tests/sanitizers/ubsan.supp can name those known in the framework; every
# other halts.
build_with() {
    local sanitizers=$1 build=$2
    shift 2
    local flags="-fsanitize=$sanitizers -fno-omit-frame-pointer"
    [[ $sanitizers == *undefined* ]] && flags+=" -fsanitize-recover=undefined"
    local fuzzer=OFF
    [[ $sanitizers == *fuzzer* ]] && fuzzer=ON
    # GNU ld takes many minutes over sanitized shared objects. JUCE links the plug-in
    # modules with --no-undefined, but a sanitized module leaves the sanitizer's
    # runtime to the executable that loads it: -z undefs, last on the line, allows that.
    local linking="-fsanitize=$sanitizers -fuse-ld=lld"
    CC=clang-14 CXX=clang++-14 "$root/scripts/configure.sh" "$build" \
        -DCMAKE_BUILD_TYPE=Debug -DQUILLBRAMBLE_BENCHMARKS=OFF -DQUILLBRAMBLE_FUZZER=$fuzzer \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
        -DCMAKE_EXE_LINKER_FLAGS="$linking" -DCMAKE_SHARED_LINKER_FLAGS="$linking" \
        -DCMAKE_MODULE_LINKER_FLAGS="$linking" -DCMAKE_CXX_STANDARD_LIBRARIES="-Wl,-z,undefs"
    cmake --build "$build" ${1:+--target "$@"}
}
