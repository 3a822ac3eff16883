#!/usr/bin/env bash
# run-in-ardour.sh ARDOUR_LUA VST3_BUNDLE PRESET_FOLDER SCRIPT WORK_DIR
# Runs SCRIPT in headless Ardour with the VST3 as the only one it knows: a home of its
# own in WORK_DIR, made afresh, with a copy of the bundle in its ~/.vst3 and of the
# preset files of PRESET_FOLDER where Ardour looks for the maker's presets (and saves a
# user's own), the bundle scanned the way Ardour scans it before it lists a VST3. The
# presets' names go to SCRIPT in QUILLBRAMBLE_PRESETS, one a line.
set -euo pipefail
ardour_lua=$1 bundle=$2 presets=$3 script=$4 work=$5
rm -rf "$work"
mkdir -p "$work/home/.vst3/presets/Ostra/Quillbramble"
cp -R "$bundle" "$work/home/.vst3/"
cp "$presets"/*.vstpreset "$work/home/.vst3/presets/Ostra/Quillbramble/"
# Ardour takes a scan as stale unless it is newer than the bundle, to the second: a
# bundle built a moment ago would be passed over.
find "$work/home/.vst3" -exec touch -d "1 minute ago" {} +
export HOME="$work/home" QUILLBRAMBLE_SESSION="$work/session"
QUILLBRAMBLE_PRESETS=$(cd "$presets" && for file in *.vstpreset; do echo "${file%.vstpreset}"; done)
export QUILLBRAMBLE_PRESETS
# Headless: without DISPLAY the plug-in's framework connects to :0, where another test's
# virtual screen may be running, and ends the process when that screen goes.
export DISPLAY=:-1
# The scanner is one of Ardour's own programs, beside the libraries it links with.
ardour_lib=$(dirname "$ardour_lua")/../lib/ardour7
LD_LIBRARY_PATH="$ardour_lib" "$ardour_lib/ardour-vst3-scanner" -f "$HOME/.vst3/$(basename "$bundle")"
exec "$ardour_lua" "$script"
