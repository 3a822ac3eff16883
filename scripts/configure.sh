#!/usr/bin/env bash
# Configures a build folder: scripts/configure.sh BUILD_DIR [CMAKE ARGS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift

cmake -S "$root" -B "$build" -G Ninja "$@" > /dev/null
