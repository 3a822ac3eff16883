#!/usr/bin/env bash
# The JUCE 8 leg: builds everything on the JUCE 8.0.12 source checkout beside the clone
# (the juce8 preset, build-juce8/) and runs every test; given the validators' folder
# (as for scripts/validate.sh), it then validates the bundles:
#   scripts/test-juce8.sh [VALIDATORS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
juce=$root/../shared/juce/JUCE-8.0.12
if [[ ! -f $juce/CMakeLists.txt ]]; then
    echo "test-juce8: $juce is absent: there is no JUCE 8 to build with" >&2
    exit 1
fi
# As in scripts/test.sh: the Standalone window tests fail where Xvfb cannot start.
export QUILLBRAMBLE_REQUIRE_XVFB=1
"$root/scripts/build.sh" juce8
cd "$root"
ctest --preset juce8 -j "$(nproc)"
if (($#)); then
    "$root/scripts/validate.sh" --preset juce8 "$1"
fi
