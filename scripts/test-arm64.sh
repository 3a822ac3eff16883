#!/usr/bin/env bash
# The arm64 leg: cross-compiles the engine and its tests for 64-bit Arm with Debian's
# g++-aarch64-linux-gnu and GoogleTest's source, and runs them under qemu-aarch64 (the
# arm64 preset, build-arm64/). The plain model's bit-exact run is among them: it holds
# the engine's build flags to exactness on a machine that fuses multiply-adds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-dependencies.sh"
cd "$root"
cmake --preset arm64 > /dev/null
cmake --build --preset arm64
ctest --preset arm64 -j "$(nproc)"
