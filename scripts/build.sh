#!/usr/bin/env bash
# Installs what is missing and builds everything (Release) into build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-dependencies.sh"
"$root/scripts/configure.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build"
