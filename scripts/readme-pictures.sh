#!/usr/bin/env bash
# Redraws the README's pictures from a build: the editor as the tool draws it, and a
# spectrogram of the glide demo (sox), low-passed to the notes' range to stay small.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tool="$root/build/tools/quillbramble"
pictures="$root/docs"
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT

mkdir -p "$pictures"
"$tool" snapshot "$pictures/editor.png" --size 500 --nb_head 4 --head_ratio 1.5 --read_speed 0.3 > /dev/null
"$tool" demo "$demo" > /dev/null
sox "$demo/glide.wav" -n remix 1 rate 4k spectrogram -x 640 -y 200 -z 70 \
    -t "glide demo: buffer size 1.5 s, then 0.25 s from 4 s on" -c "" -o "$pictures/glide-spectrogram.png"
