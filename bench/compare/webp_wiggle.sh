#!/usr/bin/env bash
# Times plexa's WebP wiggle against libwebp's own img2webp making the same two-frame lossy
# animation at the same quality from the same two photo-like JPEG frames, whole processes each
# time, taking turns, and prints the medians of the elapsed time, the processor time and the
# peak memory of each, and plexa's over img2webp's. Checks first that plexa's frames are as close
# to the pictures as img2webp's (PSNR, with ImageMagick's compare).
#
#   bench/compare/webp_wiggle.sh [--size WIDTHxHEIGHT] [--grain G] [--repetitions N]
#                                [--cli PATH] [--work FOLDER]
#
# --size: the frames' size (default 6000x4000; 12000x9000 shows the large end); --grain: how much
# grain is laid over the scene (ImageMagick's -attenuate for Gaussian noise, default 0.4, as a
# camera's picture at high sensitivity; 0 for none, a smooth scene); --cli: time this plexa-cli
# instead of building one.
# Installs what it needs from Debian's packages when missing (`webp` for img2webp, webpmux and
# dwebp, `imagemagick`, `time`; through sudo unless root), builds plexa-cli in Release into
# build-compare/ and keeps the frames in build-compare/webp-wiggle/, so that a second run skips
# making them.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
size=6000x4000
grain=0.4
repetitions=3
build="$root/build-compare"
work=""
cli=""
while [ $# -gt 0 ]; do
    case "$1" in
    --size) size="$2"; shift 2 ;;
    --grain) grain="$2"; shift 2 ;;
    --repetitions) repetitions="$2"; shift 2 ;;
    --cli) cli="$(realpath "$2")"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    -h | --help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "webp_wiggle.sh: unknown argument '$1'" >&2; exit 2 ;;
    esac
done
work="${work:-$build/webp-wiggle}"
width="${size%x*}"
height="${size#*x}"
quality=92
frame_ms=150
# The most a frame of plexa's may lose against img2webp's, in dB: the two encode the same
# pictures with the same settings, so they should agree to within rounding.
psnr_leeway=0.3

say() { printf '%s\n' "$*" >&2; }

"$root/scripts/install-deps.sh"
"$root/scripts/install-packages.sh" webp imagemagick time
convert="$(command -v convert-im6.q16 || command -v convert)"
compare="$(command -v compare-im6.q16 || command -v compare)"
# Debian's ImageMagick policy holds a picture to 128 megapixels and 256 MB; the large frames need
# more, for this script's own calls only.
mkdir -p "$work/magick"
cat >"$work/magick/policy.xml" <<'POLICY'
<policymap>
  <policy domain="resource" name="memory" value="8GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="area" value="1GP"/>
  <policy domain="resource" name="disk" value="16GiB"/>
</policymap>
POLICY
export MAGICK_CONFIGURE_PATH="$work/magick"

if [ -z "$cli" ]; then
    say "Building plexa-cli (Release) in $build"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLEXA_UI=ON \
        -DPLEXA_TESTS=OFF -DPLEXA_BENCH=ON >/dev/null
    cmake --build "$build" --target plexa-cli >/dev/null
    cli="$build/src/cli/plexa-cli"
fi

# --- The frames --------------------------------------------------------------------------------

# A scene with photo-like detail (a plasma blown up, grain on top) seen twice, the right view
# 40 pixels across and 6 down from the left one, as JPEGs at quality 92.
mkdir -p "$work"
left="$work/left_${size}_grain_$grain.jpg"
right="$work/right_${size}_grain_$grain.jpg"
if [ ! -s "$left" ] || [ ! -s "$right" ]; then
    say "Making the $size frames in $work"
    grained=()
    [ "$grain" != 0 ] && grained=(-attenuate "$grain" +noise Gaussian)
    "$convert" -size "$((width / 4 + 10))x$((height / 4 + 2))" -seed 7 plasma:fractal -blur 0x1 \
        -resize 400% "${grained[@]}" -depth 8 "$work/scene.ppm"
    "$convert" "$work/scene.ppm" -crop "${size}+0+0" +repage -quality 92 "$left.part.jpg"
    "$convert" "$work/scene.ppm" -crop "${size}+40+6" +repage -quality 92 "$right.part.jpg"
    rm -f "$work/scene.ppm"
    mv "$left.part.jpg" "$left"
    mv "$right.part.jpg" "$right"
fi

plexa_out="$work/plexa.webp"
img2webp_out="$work/img2webp.webp"
plexa_command=("$cli" compose "$left" "$right" "$plexa_out" --layout wiggle
    --wiggle-ms "$frame_ms" --quality "$quality")
img2webp_command=(img2webp -lossy -q "$quality" -d "$frame_ms" "$left" "$right"
    -o "$img2webp_out")

# --- Quality -------------------------------------------------------------------------------------

# The PSNR of frame N of an animation against a picture.
frame_psnr() { # animation frame picture
    webpmux -get frame "$2" "$1" -o "$work/frame.webp" >/dev/null 2>&1
    dwebp -quiet "$work/frame.webp" -ppm -o "$work/frame.ppm"
    "$compare" -metric PSNR "$work/frame.ppm" "$3" null: 2>&1 || true
}

say "Checking the frames' quality"
"${plexa_command[@]}" >/dev/null
"${img2webp_command[@]}" 2>/dev/null
"$convert" "$left" "$work/left.ppm"
"$convert" "$right" "$work/right.ppm"
for frame in 1 2; do
    picture="$work/left.ppm"
    [ "$frame" = 2 ] && picture="$work/right.ppm"
    plexa_psnr="$(frame_psnr "$plexa_out" "$frame" "$picture")"
    img2webp_psnr="$(frame_psnr "$img2webp_out" "$frame" "$picture")"
    printf 'frame %s: PSNR plexa %s dB, img2webp %s dB\n' "$frame" "$plexa_psnr" "$img2webp_psnr"
    if ! awk -v p="$plexa_psnr" -v i="$img2webp_psnr" -v l="$psnr_leeway" \
        'BEGIN { exit !(p + l >= i) }'; then
        say "webp_wiggle.sh: plexa's frame $frame is further from the picture than img2webp's"
        exit 1
    fi
done
rm -f "$work/frame.webp" "$work/frame.ppm" "$work/left.ppm" "$work/right.ppm"
printf 'file size: plexa %s bytes, img2webp %s bytes\n' \
    "$(stat -c %s "$plexa_out")" "$(stat -c %s "$img2webp_out")"

# --- Timing --------------------------------------------------------------------------------------

median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

declare -A elapsed processor memory e p m
say "Timing $repetitions runs of each, taking turns"
for ((run = 1; run <= repetitions; run++)); do
    for tool in plexa img2webp; do
        # Elapsed seconds, processor seconds (user and system), peak memory in KB.
        if [ "$tool" = plexa ]; then
            command=("${plexa_command[@]}")
        else
            command=("${img2webp_command[@]}")
        fi
        /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "${command[@]}" >/dev/null 2>&1
        read -r seconds user system kilobytes <"$work/time.txt"
        elapsed[$tool]+="$seconds"$'\n'
        processor[$tool]+="$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')"$'\n'
        memory[$tool]+="$kilobytes"$'\n'
    done
done

printf '\nWebP wiggle, two %s frames (grain %s), quality %s, %s runs; load average %s\n' \
    "$size" "$grain" "$quality" "$repetitions" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %12s %14s %12s\n' tool "elapsed (s)" "processor (s)" "memory (MB)"
for tool in plexa img2webp; do
    e[$tool]="$(printf '%s' "${elapsed[$tool]}" | median)"
    p[$tool]="$(printf '%s' "${processor[$tool]}" | median)"
    m[$tool]="$(printf '%s' "${memory[$tool]}" | median | awk '{ printf "%.0f", $1 / 1024 }')"
    printf '%-10s %12s %14s %12s\n' "$tool" "${e[$tool]}" "${p[$tool]}" "${m[$tool]}"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '%-10s %12s %14s %12s\n' "plexa/img" "$(ratio "${e[plexa]}" "${e[img2webp]}")" \
    "$(ratio "${p[plexa]}" "${p[img2webp]}")" "$(ratio "${m[plexa]}" "${m[img2webp]}")"
