#!/bin/bash
# Times `plexa-cli compose --auto` against plain `plexa-cli compose` on one 6000 x 4000 JPEG pair
# of a photo-like scene seen with a known shift, whole processes each time, and prints the medians
# and their ratio (the alignment's cost over a plain composition). Checks first that --auto
# finds the shift.
#
#   bench/compare/align_cli.sh [--repetitions N] [--cli PATH] [--work FOLDER] [--turn DEGREES]
#                              [--lens B]
#
# --turn: the right view is also turned by that many degrees about its middle, as a camera of a
# rig held a little askew sees it, so that --auto resamples it; the check is then that align
# finds the turn.
# --lens: both views are also seen through barrel lenses (ImageMagick's -distort Barrel with B
# as its r^3 coefficient; 0.03 is a webcam's), so that --auto straightens both; the check is
# then that align finds a barrel lens.
# Uses ImageMagick to make the pair (once; kept in the work folder) and the plexa-cli given,
# by default build/src/cli/plexa-cli (build it in Release: ./scripts/build.sh
# -DCMAKE_BUILD_TYPE=Release).
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
repetitions=5
cli="$root/build/src/cli/plexa-cli"
work=""
turn=0
lens=0
while [ $# -gt 0 ]; do
    case "$1" in
    --repetitions) repetitions="$2"; shift 2 ;;
    --cli) cli="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --turn) turn="$2"; shift 2 ;;
    --lens) lens="$2"; shift 2 ;;
    -h | --help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "align_cli.sh: unknown argument '$1'" >&2; exit 2 ;;
    esac
done
work="${work:-$root/build/compare-align}"
mkdir -p "$work"
convert="$(command -v convert-im6.q16 || command -v convert)"

# The right view shows the scene 40 pixels further left and 6 pixels higher: a detail at (x, y)
# in the left view is at (x - 40, y - 6) in the right one.
shift_x=40
shift_y=6
left="$work/scene_l.jpg"
right="$work/scene_r.jpg"
if [ "$turn" != 0 ]; then
    right="$work/scene_r_turned_$turn.jpg"
fi
if [ "$lens" != 0 ]; then
    left="${left%.jpg}_lens_$lens.jpg"
    right="${right%.jpg}_lens_$lens.jpg"
fi
if [ ! -s "$left" ] || [ ! -s "$right" ]; then
    echo "making the pair in $work" >&2
    # Soft shapes from a small plasma blown up, with fine grain on top, as a photograph has.
    "$convert" -size 1520x1012 -seed 7 plasma:fractal -blur 0x1 -resize 400% \
        -attenuate 0.4 +noise Gaussian -depth 8 "$work/scene.ppm"
    lenses=()
    [ "$lens" != 0 ] && lenses=(-distort Barrel "0 $lens 0 1")
    "$convert" "$work/scene.ppm" -crop "6000x4000+0+0" +repage "${lenses[@]}" -quality 92 "$left"
    "$convert" "$work/scene.ppm" -crop "6000x4000+${shift_x}+${shift_y}" +repage \
        -distort SRT "$turn" "${lenses[@]}" -quality 92 "$right"
    rm -f "$work/scene.ppm"
fi

# Moving the cyan layer right and down by the shift puts every detail back in place.
expected="red_x=0 red_y=0 cyan_x=$shift_x cyan_y=$shift_y"
found="$("$cli" align "$left" "$right")"
if [ "$lens" != 0 ]; then
    if ! awk -v l="$(sed -n 's/.* lens=\([-0-9.]*\) .*/\1/p' <<<"$found")" 'BEGIN { exit !(l > 0) }'; then
        echo "align_cli.sh: align found '$found', expected a barrel lens" >&2
        exit 1
    fi
elif [ "$turn" != 0 ]; then
    # A turned view is turned back (the angle is the correction's, the other way round) before
    # its whole-pixel shifts, which then differ from the plain ones.
    angle="$(sed -n 's/.* angle=\([-0-9.]*\) .*/\1/p' <<<"$found")"
    if ! awk -v a="$angle" -v t="$turn" 'BEGIN { d = a + t; exit !(d < 0.02 && d > -0.02) }'; then
        echo "align_cli.sh: align found '$found', expected an angle of -$turn" >&2
        exit 1
    fi
# The shifts come first; what follows says the pair needs no resampling, and its depth.
elif [ "${found%% angle=*}" != "$expected" ] ||
    [[ "$found" != *" angle=0.000 scale=1.00000 keystone_x=0.00000 keystone_y=0.00000 "* ]]; then
    echo "align_cli.sh: align found '$found', expected '$expected'" >&2
    exit 1
fi

# Milliseconds one run of the command takes, wall time.
run_ms() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

output="$work/anaglyph.jpg"
# One untimed run of each, so that both start from warm files; then the two take turns, so that
# a change in the machine's load falls on both alike.
"$cli" compose "$left" "$right" "$output" >/dev/null
"$cli" compose --auto "$left" "$right" "$output" >/dev/null
plain_runs=()
aligned_runs=()
for _ in $(seq "$repetitions"); do
    plain_runs+=("$(run_ms "$cli" compose "$left" "$right" "$output")")
    aligned_runs+=("$(run_ms "$cli" compose --auto "$left" "$right" "$output")")
done
plain=$(printf '%s\n' "${plain_runs[@]}" | median)
aligned=$(printf '%s\n' "${aligned_runs[@]}" | median)
load=$(uptime | sed 's/.*load average: //')

printf '| 6000 x 4000 JPEG pair, whole process   | median ms | over compose |\n'
printf '|----------------------------------------|-----------|--------------|\n'
printf '| plexa-cli compose                      | %9s | %12.3f |\n' "$plain" 1
printf '| plexa-cli compose --auto               | %9s | %12.3f |\n' "$aligned" \
    "$(echo "$aligned / $plain" | bc -l)"
printf '%s runs each, load average %s\n' "$repetitions" "$load"
