#!/bin/sh
# Renders plexa.svg into the PNG sizes that are committed beside it (the windows' icon and the
# installed bitmap icons). Run again after changing the drawing; needs rsvg-convert.
set -eu
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" plexa.svg --output "plexa-$size.png"
done
