#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the state fuzzer, the tests
# under the sanitizers, then the whole suite in the Release build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Xvfb is installed with the rest: a Standalone window test that cannot start it fails
# here, where elsewhere it would skip.
export QUILLBRAMBLE_REQUIRE_XVFB=1
"$root/scripts/build.sh"
# Before the Release ctest, whose summary closes the output.
"$root/scripts/fuzz.sh" 60
"$root/scripts/sanitizers.sh"
cd "$root"
ctest --preset release -j "$(nproc)"
