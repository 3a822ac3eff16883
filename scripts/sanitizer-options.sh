# The sanitizers' run-time options, exported for the programs of the asan and tsan
# builds. Sourced by scripts/sanitizers.sh and scripts/fuzz.sh, and in bash by hand
# before `ctest --preset asan` or `ctest --preset tsan`:
#   source scripts/sanitizer-options.sh
# Where it fails it returns non-zero rather than ending the shell that sourced it.

suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/sanitizers" && pwd)

# The suppressions in tests/sanitizers/ name functions, and a report that was not
# symbolized names none: it would fail the run as an unknown report, or pass one it
# should have failed. So the symbolizer is named for every sanitizer, and its absence
# stops the run before anything is built.
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
if [[ ! -x $symbolizer ]]; then
    echo "sanitizers: $symbolizer is missing (Debian package llvm-14): sanitizer reports" \
        "would carry no function names and tests/sanitizers/ could not match them" >&2
    return 1
fi
symbolizer_options="external_symbolizer_path=$symbolizer:symbolize=1"

# UBSan's reports are recoverable (cmake/Sanitizers.cmake) only so that ubsan.supp can
# name those known in the framework; every other halts.
export UBSAN_OPTIONS="$symbolizer_options:halt_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp"
export ASAN_OPTIONS="$symbolizer_options:detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1"
export TSAN_OPTIONS="$symbolizer_options:halt_on_error=1:second_deadlock_stack=1"
export LSAN_OPTIONS="$symbolizer_options:suppressions=$suppressions/lsan.supp:print_suppressions=0"
unset suppressions symbolizer symbolizer_options
