#!/bin/sh
# Takes the README's picture docs/zoom-readout.png: the program under Xvfb with a made-up pair
# loaded by its keys, composed, nudged and shown at 100 %, the readout in the corner.
# Needs xvfb, xdotool and ImageMagick; the program is taken from PLEXA_BUILD_DIR (build/).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${PLEXA_BUILD_DIR:-$root/build}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A folder of its own, so the settings file written beside the program is a fresh one.
cp "$build/plexa" "$work/plexa"
convert -size 1400x900 -seed 11 plasma:fractal -blur 0x1.2 \
    -fill white -stroke black -strokewidth 4 -draw "circle 560,330 640,410" \
    -draw "rectangle 760,500 900,620" -pointsize 120 -annotate +470+520 "Plexa" \
    "$work/scene_L.png"
convert "$work/scene_L.png" -roll -7+1 "$work/scene_R.png"

xvfb-run -a -s "-screen 0 770x480x24" sh -c '
    set -eu
    work=$1
    out=$2
    "$work/plexa" &
    program=$!
    window=$(xdotool search --sync --name "^anaglyph_form$" | head -n 1)
    xdotool windowfocus --sync "$window"
    sleep 1
    for side in l r; do
        xdotool key ctrl+$side
        sleep 1
        xdotool type --delay 20 "$work/scene_$(echo $side | tr lr LR).png"
        xdotool key Return
        sleep 1
    done
    xdotool key Return
    sleep 1
    xdotool key Right Right Right ctrl+Down 1
    sleep 2
    import -window root "$out"
    kill $program
' sh "$work" "$root/docs/zoom-readout.png"
echo "wrote $root/docs/zoom-readout.png"
