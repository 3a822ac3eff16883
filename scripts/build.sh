#!/usr/bin/env bash
# Installs what is missing and builds everything of a CMake preset:
#   scripts/build.sh [PRESET]
# PRESET defaults to release (Release, into build/); juce8 builds on the JUCE 8 source
# checkout beside the clone, into build-juce8/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-release}
"$root/scripts/install-dependencies.sh"
cd "$root"
cmake --preset "$preset" > /dev/null
cmake --build --preset "$preset"
