#!/usr/bin/env bash
# Installs what is missing, builds everything and renders the demo into build/demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
"$root/build/tools/quillbramble" demo "$root/build/demo"
