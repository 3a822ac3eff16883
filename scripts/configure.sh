#!/usr/bin/env bash
# Configures a build folder: scripts/configure.sh BUILD_DIR [CMAKE ARGS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift

launcher=()
if command -v ccache > /dev/null; then
    export CCACHE_SLOPPINESS=time_macros
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" "$@" > /dev/null
