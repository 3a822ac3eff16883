#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test and the state fuzzer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
# Before ctest, whose summary closes the output.
"$root/scripts/fuzz.sh" 60
ctest --test-dir "$root/build" --output-on-failure
