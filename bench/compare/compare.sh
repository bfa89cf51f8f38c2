#!/usr/bin/env bash
# Times `plexa-cli batch` against ImageMagick and libvips making the same red/cyan anaglyphs from
# the same 4000 x 3000 24-bit BMP pairs, and against plainly reading the two pictures and writing
# one file of the same size, each one job at a time and two at a time. Checks first that plexa's
# pictures are pixel for pixel ImageMagick's. Then times loading a 6000 x 4000 JPEG, plexa
# against libvips. Last, JPEG in and JPEG out: the three tools make anaglyphs of 6000 x 4000
# photo-like JPEG pairs as 4:4:4 JPEG at quality 92, checked first for closeness to the exact
# anaglyph. Prints medians and ratios; see README.md beside this script.
#
#   bench/compare/compare.sh [--pairs N] [--jpeg-pairs N] [--repetitions N] [--work FOLDER]
#                            [--jpeg-only] [--cli PATH]
#
# --pairs: BMP pairs (default 20); --jpeg-pairs: JPEG pairs (default 10); --jpeg-only: only the
# JPEG in, JPEG out comparison; --cli: time this plexa-cli instead of building one.
# Installs what it needs from Debian's packages when missing (through sudo unless root), builds
# plexa in Release into build-compare/ and keeps its pictures in build-compare/compare/ (about
# 3.6 GB for 20 BMP pairs, 120 MB for 10 JPEG pairs), so that a second run skips making them.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
pairs=20
jpeg_pairs=10
repetitions=3
build="$root/build-compare"
work=""
jpeg_only=0
cli=""
while [ $# -gt 0 ]; do
    case "$1" in
    --pairs) pairs="$2"; shift 2 ;;
    --jpeg-pairs) jpeg_pairs="$2"; shift 2 ;;
    --repetitions) repetitions="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --jpeg-only) jpeg_only=1; shift ;;
    --cli) cli="$(realpath "$2")"; shift 2 ;;
    -h | --help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "compare.sh: unknown argument '$1'" >&2; exit 2 ;;
    esac
done
work="${work:-$build/compare}"
width=4000
height=3000
jpeg_width=6000
jpeg_height=4000
# Corrections for the cross-check: x rebased by the first pair (both positive, cyan farther),
# y on both sides of zero (one pixel narrower than their distance).
check_corrections=(3 -2 7 1) # red x, red y, cyan x, cyan y

say() { printf '%s\n' "$*" >&2; }

# --- Tools ------------------------------------------------------------------------------------

"$root/scripts/install-deps.sh"
"$root/scripts/install-packages.sh" imagemagick libvips-tools

# The package's own binaries by their full names where they exist, so that a wrapper or another
# version earlier on PATH is not what gets timed.
first_of() {
    for name in "$@"; do
        if command -v "$name" >/dev/null; then
            command -v "$name"
            return
        fi
    done
    say "compare.sh: none of $* found"
    exit 1
}
magick_convert="$(first_of /usr/bin/convert-im6.q16 magick convert)"
magick_compare="$(first_of /usr/bin/compare-im6.q16 compare)"
magick_identify="$(first_of /usr/bin/identify-im6.q16 identify)"
vips="$(first_of /usr/bin/vips vips)"

targets=()
[ -n "$cli" ] || targets+=(plexa-cli)
((jpeg_only)) || targets+=(plexa_bench)
if [ ${#targets[@]} -gt 0 ]; then
    say "Building ${targets[*]} (Release) in $build"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLEXA_UI=ON \
        -DPLEXA_TESTS=OFF -DPLEXA_BENCH=ON >/dev/null
    cmake --build "$build" --target "${targets[@]}" >/dev/null
fi
cli="${cli:-$build/src/cli/plexa-cli}"
bench="$build/bench/plexa_bench"
window_bench=""
if ((!jpeg_only)); then
    # The window benchmark needs the whole program; the rest of the comparison does not.
    window_bench="$build/bench/plexa_window_bench"
    cmake --build "$build" --target plexa_window_bench >/dev/null 2>&1 || window_bench=""
fi

# glibc hands out huge pages for its large blocks only when asked to; the rows marked
# "huge pages" show what fresh memory costs on this machine.
huge_pages="glibc.malloc.hugetlb=1"

# --- Pictures ---------------------------------------------------------------------------------

le16() { printf '%b' "$(printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }

# An uncompressed 24-bit BMP of random pixels; rows of 4000 pixels need no padding.
make_bmp() {
    local path="$1" pixel_bytes=$((width * height * 3))
    {
        printf 'BM'
        le32 $((54 + pixel_bytes)); le32 0; le32 54
        le32 40; le32 "$width"; le32 "$height"; le16 1; le16 24
        le32 0; le32 "$pixel_bytes"; le32 2835; le32 2835; le32 0; le32 0
        head -c "$pixel_bytes" /dev/urandom
    } >"$path.part"
    mv "$path.part" "$path"
}

# A photo-like JPEG, the same for the same seed: a smooth plasma blown up to the size of a
# camera's picture, grain on top, 4:2:0 at quality 90 as cameras write them.
make_photo() { # path seed
    "$magick_convert" -seed "$2" -size 600x400 plasma:fractal \
        -resize "${jpeg_width}x${jpeg_height}!" -attenuate 0.4 +noise Gaussian \
        -sampling-factor 2x2 -quality 90 "$1.part.jpg"
    mv "$1.part.jpg" "$1"
}

mkdir -p "$work/pairs" "$work/jpeg_pairs" "$work/magick" "$work/vips" "$work/floor" \
    "$work/check" "$work/scratch"
bmp_size=$((54 + width * height * 3))
left_of() { printf '%s/pairs/left_%02d.bmp' "$work" "$1"; }
right_of() { printf '%s/pairs/right_%02d.bmp' "$work" "$1"; }
plexa_output_of() { printf '%s/pairs/left_%02d-plexa.bmp' "$work" "$1"; }
jpeg_left_of() { printf '%s/jpeg_pairs/left_%02d.jpg' "$work" "$1"; }
jpeg_right_of() { printf '%s/jpeg_pairs/right_%02d.jpg' "$work" "$1"; }
jpeg_plexa_output_of() { printf '%s/jpeg_pairs/left_%02d-plexa.jpg' "$work" "$1"; }

if ((!jpeg_only)); then
    say "Making $pairs pairs of ${width}x${height} BMPs in $work/pairs"
    for ((i = 1; i <= pairs; i++)); do
        for picture in "$(left_of $i)" "$(right_of $i)"; do
            if [ "$(stat -c %s "$picture" 2>/dev/null || echo 0)" != "$bmp_size" ]; then
                make_bmp "$picture"
            fi
        done
    done
fi

say "Making $jpeg_pairs pairs of ${jpeg_width}x${jpeg_height} photo-like JPEGs in $work/jpeg_pairs"
for ((i = 1; i <= jpeg_pairs; i++)); do
    [ -s "$(jpeg_left_of $i)" ] || make_photo "$(jpeg_left_of $i)" $((2 * i - 1))
    [ -s "$(jpeg_right_of $i)" ] || make_photo "$(jpeg_right_of $i)" $((2 * i))
done

# --- The same anaglyph by each tool -----------------------------------------------------------

# One axis of the composer's crop, from its rules rather than its code: sets axis_size, the first
# left and right positions used (axis_left, axis_right) and the corrections after the rebase.
axis() {
    local red=$1 cyan=$2 size=$3 low=0 high=0 value shift
    for value in "$red" "$cyan"; do
        if ((value < low)); then
            if ((high == 0 && low < 0)); then high=$low; fi
            low=$value
        elif ((value > high)); then
            if ((low == 0 && high > 0)); then low=$high; fi
            high=$value
        fi
    done
    if ((high < 0)); then
        shift=$((-high)); size=$((size - shift)); red=$((red + shift)); cyan=$((cyan + shift))
        low=$((low + shift)); high=0
    elif ((low > 0)); then
        shift=$low; size=$((size - shift)); red=$((red - shift)); cyan=$((cyan - shift))
        high=$((high - shift)); low=0
    fi
    if ((low * high != 0)); then
        size=$((size - (high - low + 1)))
    else
        size=$((size - (high - low)))
    fi
    axis_size=$size axis_left=$((high - red)) axis_right=$((high - cyan))
    axis_red=$red axis_cyan=$cyan
}

# Sets left_crop and right_crop (ImageMagick geometry) for corrections red x, red y, cyan x,
# cyan y, and rebased (the four corrections after the rebase, for the next pair).
crops_for() {
    axis "$1" "$3" "$width"
    local w=$axis_size lx=$axis_left rx=$axis_right red_x=$axis_red cyan_x=$axis_cyan
    axis "$2" "$4" "$height"
    left_crop="${w}x${axis_size}+${lx}+${axis_left}"
    right_crop="${w}x${axis_size}+${rx}+${axis_right}"
    rebased=("$red_x" "$axis_red" "$cyan_x" "$axis_cyan")
}

# ImageMagick's stereo compose takes red from its second picture, green and blue from its first.
magick_pair() { # left right output [left_crop right_crop]
    if [ $# -eq 3 ]; then
        "$magick_convert" "$2" "$1" -compose stereo -composite -type TrueColor "BMP3:$3"
    else
        "$magick_convert" \( "$2" -crop "$5" +repage \) \( "$1" -crop "$4" +repage \) \
            -compose stereo -composite -type TrueColor "BMP3:$3"
    fi
}

# libvips on its command line: red band of the left, green and blue of the right, joined.
vips_pair() { # left right output scratch [left_area right_area as "x y w h"]
    local scratch="$4"
    "$vips" extract_band "$1" "$scratch/red.v" 0
    "$vips" extract_band "$2" "$scratch/cyan.v" 1 --n 2
    if [ $# -eq 6 ]; then
        # shellcheck disable=SC2086
        "$vips" extract_area "$scratch/red.v" "$scratch/red_area.v" $5
        # shellcheck disable=SC2086
        "$vips" extract_area "$scratch/cyan.v" "$scratch/cyan_area.v" $6
        mv "$scratch/red_area.v" "$scratch/red.v"
        mv "$scratch/cyan_area.v" "$scratch/cyan.v"
    fi
    "$vips" bandjoin "$scratch/red.v $scratch/cyan.v" "$scratch/anaglyph.v"
    "$vips" copy "$scratch/anaglyph.v" "$3"
    rm -f "$scratch"/*.v
}

# JPEG out as plexa writes it by default: quality 92, no chroma subsampling.
magick_jpeg_pair() { # left right output
    "$magick_convert" "$2" "$1" -compose stereo -composite -sampling-factor 1x1 -quality 92 "$3"
}

vips_jpeg_pair() { # left right output scratch
    local scratch="$4"
    "$vips" extract_band "$1" "$scratch/red.v" 0
    "$vips" extract_band "$2" "$scratch/cyan.v" 1 --n 2
    "$vips" bandjoin "$scratch/red.v $scratch/cyan.v" "$scratch/anaglyph.v"
    "$vips" jpegsave "$scratch/anaglyph.v" "$3" --Q 92 --subsample-mode off
    rm -f "$scratch"/*.v
}

# The floor: the bytes of both pictures read into memory and one file of the same size written
# from it, in 1 MB blocks, by one process for all its pairs (no start-up per pair). cat would
# hand the copy to the kernel (copy_file_range) and never bring the data into memory at all.
floor_pairs() { # right left output [right left output ...]
    perl -e '
        my $block;
        while (my ($right, $left, $output) = splice(@ARGV, 0, 3)) {
            open(my $in, "<:raw", $right) or die "$right: $!";
            1 while sysread($in, $block, 1 << 20);
            close $in;
            open($in, "<:raw", $left) or die "$left: $!";
            open(my $out, ">:raw", $output) or die "$output: $!";
            while (my $count = sysread($in, $block, 1 << 20)) {
                syswrite($out, $block, $count) == $count or die "$output: $!";
            }
            close $out or die "$output: $!";
        }' "$@"
}

# --- Cross-check ------------------------------------------------------------------------------

mismatches=0
same_pixels() { # what, first, second
    local differing
    differing="$("$magick_compare" -metric AE "$2" "$3" null: 2>&1 || true)"
    if [ "$differing" = "0" ]; then
        local bytes="pixel-identical"
        cmp -s "$2" "$3" && bytes="byte-identical"
        say "  $1: $bytes"
    else
        say "  $1: DIFFERENT ($differing pixels differ)"
        mismatches=$((mismatches + 1))
    fi
}

as_vips_area() { # ImageMagick geometry WxH+X+Y to "X Y W H"
    local geometry="$1" size offsets
    size="${geometry%%+*}" offsets="${geometry#*+}"
    echo "${offsets%%+*} ${offsets#*+} ${size%%x*} ${size#*x}"
}

if ((!jpeg_only)); then
    say "Checking plexa's anaglyphs against ImageMagick's (and libvips') on pairs 1 and 2"
    for corrections in "0 0 0 0" "${check_corrections[*]}"; do
        read -r red_x red_y cyan_x cyan_y <<<"$corrections"
        "$cli" batch --quiet --jobs 2 --set "$work/check/check.plexa" --red-x "$red_x" \
            --red-y "$red_y" --cyan-x "$cyan_x" --cyan-y "$cyan_y" \
            "$(left_of 1)" "$(right_of 1)" "$(left_of 2)" "$(right_of 2)"
        given=("$red_x" "$red_y" "$cyan_x" "$cyan_y")
        for i in 1 2; do
            # The first pair composes with the corrections as given, the second as rebased.
            crops_for "${given[@]}"
            given=("${rebased[@]}")
            magick_pair "$(left_of $i)" "$(right_of $i)" "$work/check/magick.bmp" \
                "$left_crop" "$right_crop"
            vips_pair "$(left_of $i)" "$(right_of $i)" "$work/check/vips.bmp" "$work/scratch" \
                "$(as_vips_area "$left_crop")" "$(as_vips_area "$right_crop")"
            same_pixels "pair $i, corrections $corrections, plexa vs ImageMagick" \
                "$(plexa_output_of $i)" "$work/check/magick.bmp"
            same_pixels "pair $i, corrections $corrections, libvips vs ImageMagick" \
                "$work/check/vips.bmp" "$work/check/magick.bmp"
        done
    done
fi

# JPEG encoders may round differently, so a JPEG anaglyph is held to its distance from the exact
# one (ImageMagick's compose of the same decoded pictures, written losslessly). A wrong channel
# or side costs far more than this: swapping the pictures of a pair gives about 12 dB, taking
# the left picture's luma for its red about 24 dB.
jpeg_psnr_floor=35
close_to_exact() { # what, jpeg, exact
    local psnr sampling
    sampling="$("$magick_identify" -format '%[jpeg:sampling-factor]' "$2")"
    psnr="$("$magick_compare" -metric PSNR "$2" "$3" null: 2>&1 || true)"
    if [ "$sampling" = "1x1,1x1,1x1" ] &&
        awk -v p="$psnr" -v f="$jpeg_psnr_floor" 'BEGIN { exit !(p == "inf" || p + 0 >= f) }'
    then
        say "  $1: PSNR $psnr dB against the exact anaglyph, 4:4:4"
    else
        say "  $1: TOO FAR (PSNR $psnr dB against the exact anaglyph, at least" \
            "$jpeg_psnr_floor wanted; sampling $sampling, 1x1,1x1,1x1 wanted)"
        mismatches=$((mismatches + 1))
    fi
}

jpeg_checked=$((jpeg_pairs < 2 ? jpeg_pairs : 2))
say "Checking the JPEG anaglyphs of all three tools on $jpeg_checked pair(s)"
jpeg_check_arguments=()
for ((i = 1; i <= jpeg_checked; i++)); do
    jpeg_check_arguments+=("$(jpeg_left_of $i)" "$(jpeg_right_of $i)")
done
"$cli" batch --quiet --jobs 2 --set "$work/check/check_jpeg.plexa" "${jpeg_check_arguments[@]}"
for ((i = 1; i <= jpeg_checked; i++)); do
    "$magick_convert" "$(jpeg_right_of $i)" "$(jpeg_left_of $i)" -compose stereo -composite \
        "PPM:$work/check/exact.ppm"
    magick_jpeg_pair "$(jpeg_left_of $i)" "$(jpeg_right_of $i)" "$work/check/magick.jpg"
    vips_jpeg_pair "$(jpeg_left_of $i)" "$(jpeg_right_of $i)" "$work/check/vips.jpg" \
        "$work/scratch"
    close_to_exact "pair $i, plexa" "$(jpeg_plexa_output_of $i)" "$work/check/exact.ppm"
    close_to_exact "pair $i, ImageMagick" "$work/check/magick.jpg" "$work/check/exact.ppm"
    close_to_exact "pair $i, libvips" "$work/check/vips.jpg" "$work/check/exact.ppm"
    say "  pair $i, plexa against ImageMagick: $("$magick_compare" -metric AE \
        "$(jpeg_plexa_output_of $i)" "$work/check/magick.jpg" null: 2>&1 || true) pixels differ"
done
rm -f "$work/check/exact.ppm"

# --- Timing -----------------------------------------------------------------------------------

pair_arguments=() jpeg_pair_arguments=()
for ((i = 1; i <= pairs; i++)); do
    pair_arguments+=("$(left_of $i)" "$(right_of $i)")
done
for ((i = 1; i <= jpeg_pairs; i++)); do
    jpeg_pair_arguments+=("$(jpeg_left_of $i)" "$(jpeg_right_of $i)")
done

# Runs the tool for every pair on `jobs` processes at once, each taking every jobs-th pair.
each_pair_on() { # jobs tool
    local jobs=$1 tool=$2 job count=$pairs
    [[ "$tool" == *_jpeg ]] && count=$jpeg_pairs
    for ((job = 0; job < jobs; job++)); do
        if [ "$tool" = floor ]; then
            local files=()
            for ((i = 1 + job; i <= pairs; i += jobs)); do
                files+=("$(right_of $i)" "$(left_of $i)" "$work/floor/$i.bmp")
            done
            floor_pairs "${files[@]}" &
            continue
        fi
        (
            for ((i = 1 + job; i <= count; i += jobs)); do
                mkdir -p "$work/scratch/$job"
                case "$tool" in
                magick) magick_pair "$(left_of $i)" "$(right_of $i)" "$work/magick/$i.bmp" ;;
                vips)
                    vips_pair "$(left_of $i)" "$(right_of $i)" "$work/vips/$i.bmp" \
                        "$work/scratch/$job"
                    ;;
                magick_jpeg)
                    magick_jpeg_pair "$(jpeg_left_of $i)" "$(jpeg_right_of $i)" \
                        "$work/magick/$i.jpg"
                    ;;
                vips_jpeg)
                    vips_jpeg_pair "$(jpeg_left_of $i)" "$(jpeg_right_of $i)" \
                        "$work/vips/$i.jpg" "$work/scratch/$job"
                    ;;
                esac
            done
        ) &
    done
    wait
}

run_tool() { # tool jobs
    case "$1" in
    plexa) "$cli" batch --quiet --jobs "$2" --set "$work/timing.plexa" "${pair_arguments[@]}" ;;
    plexa_huge)
        GLIBC_TUNABLES="$huge_pages" "$cli" batch --quiet --jobs "$2" \
            --set "$work/timing.plexa" "${pair_arguments[@]}"
        ;;
    plexa_jpeg)
        "$cli" batch --quiet --jobs "$2" --set "$work/timing_jpeg.plexa" \
            "${jpeg_pair_arguments[@]}"
        ;;
    plexa_huge_jpeg)
        GLIBC_TUNABLES="$huge_pages" "$cli" batch --quiet --jobs "$2" \
            --set "$work/timing_jpeg.plexa" "${jpeg_pair_arguments[@]}"
        ;;
    *) each_pair_on "$2" "$1" ;;
    esac
}

# Processor time (user and system) of every process this shell has waited for so far. On a
# machine that others share it moves far less than the elapsed time does.
# Sets processor_now; `times` must run in this shell, since a subshell has no children to count.
processor_seconds() {
    times >"$work/times"
    processor_now="$(awk 'END {
        t = 0
        for (i = 1; i <= 2; i++) { split($i, p, "m"); t += p[1] * 60 + p[2] }
        printf "%.3f", t
    }' "$work/times")"
}

declare -A seconds processor
# Adds each run's elapsed and processor seconds to seconds[tool,jobs] and processor[tool,jobs].
time_tools() { # tool...
    local repetition jobs tool used_before used start end elapsed
    for ((repetition = 1; repetition <= repetitions; repetition++)); do
        for jobs in 1 2; do
            for tool in "$@"; do
                processor_seconds
                used_before="$processor_now"
                start=$(date +%s%N)
                run_tool "$tool" "$jobs"
                end=$(date +%s%N)
                processor_seconds
                used="$(awk -v a="$used_before" -v b="$processor_now" 'BEGIN { print b - a }')"
                elapsed="$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }')"
                seconds[$tool,$jobs]+="$elapsed "
                processor[$tool,$jobs]+="$used "
                say "  repetition $repetition, $jobs job(s), $tool: $elapsed s, processor $used s"
            done
        done
    done
}

tools=(plexa plexa_huge magick vips floor)
if ((!jpeg_only)); then
    say "Timing $pairs BMP pairs, $repetitions repetitions"
    time_tools "${tools[@]}"
fi
jpeg_tools=(plexa_jpeg plexa_huge_jpeg magick_jpeg vips_jpeg)
say "Timing $jpeg_pairs JPEG pairs, $repetitions repetitions"
time_tools "${jpeg_tools[@]}"

median() {
    tr ' ' '\n' | grep . | sort -g |
        awk '{ v[NR] = $1 }
            END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# --- JPEG loading and the nudge ----------------------------------------------------------------

if ((!jpeg_only)); then
    jpeg="$work/photo_${jpeg_width}x${jpeg_height}.jpg"
    if [ ! -s "$jpeg" ]; then
        say "Making a ${jpeg_width}x${jpeg_height} JPEG with photo-like detail"
        "$magick_convert" -size 600x400 plasma:fractal -resize "${jpeg_width}x${jpeg_height}!" \
            -attenuate 0.4 +noise Gaussian -quality 92 -sampling-factor 2x2 "$jpeg.part.jpg"
        mv "$jpeg.part.jpg" "$jpeg"
    fi
    tiny_jpeg="$work/tiny.jpg"
    [ -s "$tiny_jpeg" ] || "$magick_convert" -size 8x8 xc:gray "$tiny_jpeg"

    # The median real time in ms of a benchmark, from Google Benchmark's CSV.
    median_of() { # benchmark-name csv
        awk -F, -v name="\"$1_median\"" '$1 == name { printf "%.1f", $3 }' <<<"$2"
    }

    say "Timing JPEG loads"
    jpeg_runs=$((repetitions * 3))
    jpeg_csv() {
        PLEXA_BENCH_JPEG="$jpeg" "$bench" --benchmark_filter='^read_picture_file_jpeg' \
            --benchmark_repetitions="$jpeg_runs" --benchmark_report_aggregates_only=true \
            --benchmark_format=csv 2>/dev/null
    }
    csv="$(jpeg_csv)"
    plexa_jpeg_ms="$(median_of read_picture_file_jpeg "$csv")"
    plexa_jpeg_reused_ms="$(median_of read_picture_file_jpeg_reused "$csv")"
    csv="$(GLIBC_TUNABLES="$huge_pages" jpeg_csv)"
    plexa_jpeg_huge_ms="$(median_of read_picture_file_jpeg "$csv")"
    vips_jpeg_runs="" vips_start_runs=""
    for ((run = 1; run <= jpeg_runs; run++)); do
        start=$(date +%s%N)
        "$vips" avg "$jpeg" >/dev/null
        end=$(date +%s%N)
        vips_jpeg_runs+="$(((end - start) / 1000)) "
        start=$(date +%s%N)
        "$vips" avg "$tiny_jpeg" >/dev/null
        end=$(date +%s%N)
        vips_start_runs+="$(((end - start) / 1000)) "
    done
    vips_jpeg_ms="$(echo "$vips_jpeg_runs" | median | awk '{ printf "%.1f", $1 / 1000 }')"
    vips_start_ms="$(echo "$vips_start_runs" | median | awk '{ printf "%.1f", $1 / 1000 }')"
    vips_load_ms="$(awk -v v="$vips_jpeg_ms" -v s="$vips_start_ms" 'BEGIN { printf "%.1f", v - s }')"

    nudge_ms="" nudge_reallocations=""
    if [ -n "$window_bench" ]; then
        say "Timing the nudge"
        csv="$("$window_bench" --benchmark_filter='^nudge_camera_pair' --benchmark_format=csv \
            2>/dev/null || true)"
        # The benchmark runs fitted and at 100 %: the fitted median counts, every run's buffers do.
        nudge_ms="$(awk -F, '$1 ~ /nudge_camera_pair.*_median"$/ { printf "%.1f", $3; exit }' <<<"$csv")"
        nudge_reallocations="$(awk -F, '$1 ~ /_median"$/ { sum += $NF } END { print sum + 0 }' <<<"$csv")"
        grep -q '"true"' <<<"$csv" && nudge_ms="" # the benchmark stopped with an error
    fi
fi

# --- Tables -----------------------------------------------------------------------------------

ratio() { awk -v p="$1" -v t="$2" 'BEGIN { printf "%.3f", p / t }'; }
cpu="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
memory="$(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo)"
printf '\nMachine: %s, nproc %s, %s RAM, load average %s when done; %s, %s.\n' "$cpu" \
    "$(nproc)" "$memory" "$(cut -d' ' -f1-3 /proc/loadavg)" \
    "$("$magick_convert" -version | head -1 | cut -d' ' -f2-3)" "$("$vips" --version)"
declare -A names=([plexa]="plexa-cli batch" [plexa_huge]="plexa-cli batch, huge pages"
    [magick]="ImageMagick convert" [vips]="libvips (CLI pipeline)"
    [floor]="floor: read 2 + write 1 file" [plexa_jpeg]="plexa-cli batch"
    [plexa_huge_jpeg]="plexa-cli batch, huge pages" [magick_jpeg]="ImageMagick convert"
    [vips_jpeg]="libvips (CLI pipeline)")
declare -A medians processor_medians

# Medians of each tool and their ratios to the first tool's (plexa's).
print_table() { # pairs tool...
    local count=$1 tool jobs
    shift
    local reference=$1
    printf '| %-34s | %-4s | %8s | %11s | %10s | %11s | %14s |\n' "tool" "jobs" "total s" \
        "per pair ms" "plexa/tool" "processor s" "plexa/tool (p)"
    printf '|%s|%s|%s|%s|%s|%s|%s|\n' "------------------------------------" "------" \
        "----------" "-------------" "------------" "-------------" "----------------"
    for jobs in 1 2; do
        for tool in "$@"; do
            medians[$tool,$jobs]="$(echo "${seconds[$tool,$jobs]}" | median)"
            processor_medians[$tool,$jobs]="$(echo "${processor[$tool,$jobs]}" | median)"
        done
        for tool in "$@"; do
            printf '| %-34s | %-4s | %8.2f | %11.1f | %10s | %11.2f | %14s |\n' \
                "${names[$tool]}" "$jobs" "${medians[$tool,$jobs]}" \
                "$(awk -v s="${medians[$tool,$jobs]}" -v n="$count" \
                    'BEGIN { print s * 1000 / n }')" \
                "$(ratio "${medians[$reference,$jobs]}" "${medians[$tool,$jobs]}")" \
                "${processor_medians[$tool,$jobs]}" \
                "$(ratio "${processor_medians[$reference,$jobs]}" \
                    "${processor_medians[$tool,$jobs]}")"
        done
    done
}

if ((!jpeg_only)); then
    printf '\n%s pairs of %sx%s 24-bit BMP, all corrections 0, inputs in the page cache; ' \
        "$pairs" "$width" "$height"
    printf 'medians of %s runs.\n\n' "$repetitions"
    print_table "$pairs" "${tools[@]}"

    printf '\n| %-50s | %9s | %10s |\n' "${jpeg_width}x${jpeg_height} JPEG load" "median ms" \
        "plexa/tool"
    printf '|%s|%s|%s|\n' "----------------------------------------------------" "-----------" \
        "------------"
    jpeg_row() { printf '| %-50s | %9s | %10s |\n' "$1" "$2" "$(ratio "$plexa_jpeg_ms" "$2")"; }
    jpeg_row "plexa read_picture_file, new picture" "$plexa_jpeg_ms"
    jpeg_row "plexa read_picture_file, new picture, huge pages" "$plexa_jpeg_huge_ms"
    jpeg_row "plexa read_picture_file, picture's buffer reused" "$plexa_jpeg_reused_ms"
    jpeg_row "vips avg, whole process" "$vips_jpeg_ms"
    jpeg_row "vips avg, less its start-up (8x8 JPEG: $vips_start_ms ms)" "$vips_load_ms"
    if [ -n "$nudge_ms" ]; then
        printf '\nOne nudge on a fitted 6000x4000 pair, click to repainted preview (offscreen): '
        printf 'median %s ms; buffers of result_work_image and main_image replaced: %s times.\n' \
            "$nudge_ms" "$nudge_reallocations"
    else
        printf '\nThe window benchmark (nudge) was not built or failed; see %s.\n' "$build"
    fi
fi

printf '\n%s pairs of %sx%s photo-like JPEG (4:2:0, quality 90) in, 4:4:4 JPEG at quality 92 ' \
    "$jpeg_pairs" "$jpeg_width" "$jpeg_height"
printf 'out,\nall corrections 0, inputs in the page cache; medians of %s runs.\n\n' "$repetitions"
print_table "$jpeg_pairs" "${jpeg_tools[@]}"

printf '\nTargets (ratios of this run):\n'
if ((!jpeg_only)); then
    for jobs in 1 2; do
        for tool in plexa plexa_huge; do
            awk -v p="${medians[$tool,$jobs]}" -v m="${medians[magick,$jobs]}" \
                -v f="${medians[floor,$jobs]}" -v pp="${processor_medians[$tool,$jobs]}" \
                -v fp="${processor_medians[floor,$jobs]}" -v j="$jobs" -v name="${names[$tool]}" '
                BEGIN {
                    printf "  %s, %s job(s): %.1fx faster than ImageMagick (target 12x): %s; ",
                        name, j, m / p, (m / p >= 12 ? "met" : "MISSED")
                    printf "%.2f x the floor (target 1.5): %s", p / f,
                        (p / f <= 1.5 ? "met" : "MISSED")
                    printf " (processor time: %.2f x)\n", pp / fp
                }'
        done
    done
    awk -v p="$plexa_jpeg_ms" -v h="$plexa_jpeg_huge_ms" -v v="$vips_jpeg_ms" \
        -v l="$vips_load_ms" 'BEGIN {
            printf "  JPEG load, new picture: %.2f x libvips whole, %.2f x its load alone", p / v,
                p / l
            printf " (target 1): %s\n",
                (p <= l ? "met" : (p <= v ? "met only counting libvips start-up" : "MISSED"))
            printf "  JPEG load, huge pages: %.2f x libvips load alone: %s\n", h / l,
                (h <= l ? "met" : "MISSED")
        }'
    if [ -n "$nudge_ms" ]; then
        awk -v n="$nudge_ms" -v r="$nudge_reallocations" 'BEGIN {
            printf "  Nudge: %s ms (target 100): %s; buffers reused: %s\n", n,
                (n < 100 ? "met" : "MISSED"), (r == 0 ? "yes" : "NO")
        }'
    fi
fi
for jobs in 1 2; do
    for tool in plexa_jpeg plexa_huge_jpeg; do
        awk -v p="${medians[$tool,$jobs]}" -v m="${medians[magick_jpeg,$jobs]}" \
            -v pp="${processor_medians[$tool,$jobs]}" \
            -v mp="${processor_medians[magick_jpeg,$jobs]}" -v j="$jobs" \
            -v name="${names[$tool]}" 'BEGIN {
                printf "  JPEG to JPEG, %s, %s job(s): %.1fx faster than ImageMagick", name, j,
                    m / p
                printf " (target 4x): %s (processor time: %.1fx)\n", (m / p >= 4 ? "met" : "MISSED"),
                    mp / pp
            }'
    done
done
if [ "$mismatches" -ne 0 ]; then
    printf '\n%s cross-check(s) FAILED: the anaglyphs differ.\n' "$mismatches"
    exit 1
fi
if ((!jpeg_only)); then
    printf '\nCross-check: plexa pixel-identical to ImageMagick for zero and non-zero corrections.\n'
fi
printf 'JPEG cross-check: every JPEG anaglyph 4:4:4 and within PSNR %s dB of the exact one.\n' \
    "$jpeg_psnr_floor"
