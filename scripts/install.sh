#!/usr/bin/env bash
# Builds, then puts the VST3 and LV2 bundles where Linux hosts look for them:
# ~/.vst3 and ~/.lv2. A bundle installed before is replaced.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"

artefacts="$root/build/plugin/Quillbramble_artefacts/Release"
install_bundle() {
    mkdir -p "$2"
    rm -rf "$2/$(basename "$1")"
    cp -R "$1" "$2/"
    echo "installed $2/$(basename "$1")"
}
install_bundle "$artefacts/VST3/Quillbramble.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/Quillbramble.lv2" "$HOME/.lv2"
