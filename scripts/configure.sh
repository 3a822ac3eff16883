#!/usr/bin/env bash
# Configures a build folder: scripts/configure.sh BUILD_DIR [CMAKE ARGS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift

# ccache, told to trust the precompiled headers and the build's time macros, which it
# otherwise declines to cache.
launcher=()
if command -v ccache > /dev/null; then
    ccache="env;CCACHE_SLOPPINESS=pch_defines,time_macros;ccache"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER="$ccache" -DCMAKE_CXX_COMPILER_LAUNCHER="$ccache")
fi

cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" "$@" > /dev/null
