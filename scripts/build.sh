#!/usr/bin/env bash
# Installs what is missing and builds everything (Release) into build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-dependencies.sh"
cd "$root"
cmake --preset release > /dev/null
cmake --build --preset release
