#!/usr/bin/env bash
# run-in-ardour.sh ARDOUR_LUA VST3_BUNDLE SCRIPT WORK_DIR
# Runs SCRIPT in headless Ardour with the VST3 as the only one it knows: a home of its
# own in WORK_DIR, made afresh, with the bundle in its ~/.vst3, scanned the way Ardour
# scans it before it lists a VST3.
set -euo pipefail
ardour_lua=$1 bundle=$2 script=$3 work=$4
rm -rf "$work"
mkdir -p "$work/home/.vst3"
ln -s "$bundle" "$work/home/.vst3/"
export HOME="$work/home" QUILLBRAMBLE_SESSION="$work/session"
# Headless: without DISPLAY the plug-in's framework connects to :0, where another test's
# virtual screen may be running, and ends the process when that screen goes.
export DISPLAY=:-1
# The scanner is one of Ardour's own programs, beside the libraries it links with.
ardour_lib=$(dirname "$ardour_lua")/../lib/ardour7
LD_LIBRARY_PATH="$ardour_lib" "$ardour_lib/ardour-vst3-scanner" -f "$HOME/.vst3/$(basename "$bundle")"
exec "$ardour_lua" "$script"
