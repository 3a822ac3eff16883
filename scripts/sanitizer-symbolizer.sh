# Sourced by the sanitizer and fuzzer scripts. The suppressions in tests/sanitizers/
# name functions, and a report that was not symbolized names none: it would fail the
# run as an unknown report, or pass one it should have failed. So the symbolizer is
# named for every sanitizer, and its absence stops the run before anything is built.
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
if [[ ! -x $symbolizer ]]; then
    echo "sanitizers: $symbolizer is missing (Debian package llvm-14): sanitizer reports" \
        "would carry no function names and tests/sanitizers/ could not match them" >&2
    exit 1
fi
symbolizer_options="external_symbolizer_path=$symbolizer:symbolize=1"
