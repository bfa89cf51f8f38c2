#!/bin/sh
# Takes the README's picture docs/empty-window.png: the main window as a first start shows it,
# with nothing loaded yet. Needs xvfb, xdotool and ImageMagick; the program is taken from
# PLEXA_BUILD_DIR (build/).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${PLEXA_BUILD_DIR:-$root/build}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A folder of its own, so the program starts without a settings file, as the first time.
cp "$build/plexa" "$work/plexa"

xvfb-run -a -s "-screen 0 1024x600x24" sh -c '
    set -eu
    "$1/plexa" &
    program=$!
    window=$(xdotool search --sync --name "^anaglyph_form$" | head -n 1)
    sleep 2
    import -window "$window" "$2"
    kill $program
' sh "$work" "$root/docs/empty-window.png"
echo "wrote $root/docs/empty-window.png"
