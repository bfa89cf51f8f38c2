#!/bin/sh
# Renders plexa.svg into the PNG sizes that are committed beside it (the windows' icon and the
# installed bitmap icons) and the Windows icon. Run again after changing the drawing; needs
# rsvg-convert and ImageMagick.
set -eu
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" plexa.svg --output "plexa-$size.png"
done
# The Windows executable's own icon, in the sizes Explorer asks for.
convert plexa-16.png plexa-24.png plexa-32.png plexa-48.png plexa-64.png plexa-256.png plexa.ico
