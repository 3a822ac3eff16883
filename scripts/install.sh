#!/usr/bin/env bash
# Builds, then puts the VST3 and LV2 bundles where Linux hosts look for them:
# ~/.vst3 and ~/.lv2, and the VST3 factory presets where they look for a maker's
# presets: ~/.vst3/presets/Ostra/Quillbramble. A bundle installed before is replaced;
# so are the factory presets, and presets of the user's own beside them stay.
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

presets="$HOME/.vst3/presets/Ostra/Quillbramble"
mkdir -p "$presets"
cp "$artefacts/VST3/presets/Ostra/Quillbramble/"*.vstpreset "$presets/"
echo "installed the VST3 factory presets in $presets"
