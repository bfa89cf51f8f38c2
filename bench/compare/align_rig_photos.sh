#!/bin/bash
# Measures Align on real photographs nobody here made: the 13 pairs OpenCV ships for calibrating
# a stereo rig (two webcams, not rectified, a checkerboard held in front of them; Debian's
# opencv-doc package, Apache-2.0 / BSD-3-Clause), and OpenCV's copy of the Middlebury "Aloe"
# pair with its measured disparity.
#
#   bench/compare/align_rig_photos.sh [--cli PATH] [--work FOLDER]
#
# For each rig pair: `plexa-cli align`'s correction, how far apart the board's corners lie in rows
# before and after it (the corners found by OpenCV in each picture, the right picture's taken
# through the correction), and the parallax of the board's nearest corner as composed (negative:
# in front of the window; the board's outer squares reach a little nearer). Then two pairs taken
# by hand: what align says, and how far apart in rows the details an independent matcher pairs
# lie before and after the correction. For Aloe: where the window went against the measured
# disparity. Installs python3-opencv if it is missing and fetches opencv-doc (without installing
# it) into the work folder.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
cli="$root/build/src/cli/plexa-cli"
work=""
while [ $# -gt 0 ]; do
    case "$1" in
    --cli) cli="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    -h | --help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "align_rig_photos.sh: unknown argument '$1'" >&2; exit 2 ;;
    esac
done
work="${work:-$root/build/compare-rig}"
mkdir -p "$work"

if ! /usr/bin/python3 -c 'import cv2, numpy' 2>/dev/null; then
    sudo_if_needed=""
    [ "$(id -u)" -ne 0 ] && sudo_if_needed="sudo"
    $sudo_if_needed apt-get install -y -q python3-opencv >/dev/null
fi
data="$work/x/usr/share/doc/opencv-doc/examples/data"
if [ ! -s "$data/left01.jpg" ]; then
    (cd "$work" && apt-get download opencv-doc >/dev/null 2>&1 && dpkg-deb -x opencv-doc_*.deb x)
fi

/usr/bin/python3 - "$cli" "$data" <<'EOF'
import math, subprocess, sys
import cv2
import numpy as np

cli, data = sys.argv[1], sys.argv[2]

def corners(gray):
    found, points = cv2.findChessboardCorners(gray, (9, 6))
    if not found:
        return None
    criteria = (cv2.TERM_CRITERIA_EPS + cv2.TERM_CRITERIA_MAX_ITER, 40, 0.01)
    return cv2.cornerSubPix(gray, points, (5, 5), (-1, -1), criteria).reshape(-1, 2)

def align(left, right):
    out = subprocess.run([cli, "align", left, right], capture_output=True, text=True)
    return dict(item.split("=") for item in out.stdout.split())

def corrected(found, left_points, right_points, width, height):
    """Where plexa composes the points of each view once `align`'s correction is applied:
    about the middle, in units of half the width; both views straightened for the lenses first
    (a point seen at distance r from the middle lies at r / (1 - lens r^2)), then the right one
    turned, scaled and keystoned, and the left one mapped too when align printed left=."""
    unit = width / 2
    lens = float(found.get("lens", 0))
    def straightened(points):
        u = (points[:, 0] - (width - 1) / 2) / unit
        v = (points[:, 1] - (height - 1) / 2) / unit
        factor = 1 / (1 - lens * (u * u + v * v))
        return u * factor, v * factor
    turn = math.radians(float(found["angle"]))
    scale = float(found["scale"])
    a, b = scale * math.sin(turn), scale * math.cos(turn)
    u, v = straightened(right_points)
    d = 1 + float(found["keystone_x"]) * u + float(found["keystone_y"]) * v
    right_x = (b * u - a * v) / d * unit + (width - 1) / 2
    right_y = (a * u + b * v) / d * unit + (height - 1) / 2 + float(found["row_offset"])
    left_u, left_v = straightened(left_points)
    left_x, left_y = left_u * unit + (width - 1) / 2, left_v * unit + (height - 1) / 2
    if "left" in found:
        h = [float(n) for n in found["left"].split(",")] + [1.0]
        w = h[6] * left_x + h[7] * left_y + h[8]
        left_x, left_y = ((h[0] * left_x + h[1] * left_y + h[2]) / w,
                          (h[3] * left_x + h[4] * left_y + h[5]) / w)
    return left_x, left_y, right_x, right_y

print("| pair | turn | scale | lens | rows apart before: worst, median | after: worst, median | board's nearest corner |")
print("|------|------|-------|------|-----------------------------------|----------------------|------------------------|")
for n in ["01", "02", "03", "04", "05", "06", "07", "08", "09", "11", "12", "13", "14"]:
    left, right = f"{data}/left{n}.jpg", f"{data}/right{n}.jpg"
    grey_left, grey_right = cv2.imread(left, 0), cv2.imread(right, 0)
    on_left, on_right = corners(grey_left), corners(grey_right)
    found = align(left, right)
    height, width = grey_left.shape
    left_x, left_y, right_x, right_y = corrected(found, on_left, on_right, width, height)
    before = np.abs(on_left[:, 1] - on_right[:, 1])
    after = np.abs(left_y - right_y)
    # Where the board's corners end up against the window once composed: the cyan layer's
    # position minus the red one's (negative in front of the window).
    nearest_corner = (right_x + int(found["cyan_x"]) - left_x).min()
    scale, lens = float(found["scale"]), float(found.get("lens", 0))
    print(f"| {n} | {float(found['angle']):.2f} | {scale:.3f} | {lens:.3f} | {before.max():.1f}, {np.median(before):.1f} "
          f"| {after.max():.1f}, {np.median(after):.1f} | {nearest_corner:+.1f} |")

# Two shots taken by hand, one after the other (OpenCV's left.jpg and right.jpg, a camera moved
# and turned towards two books; leuvenA.jpg and leuvenB.jpg, a street photographed from two
# places): what align says, and how far apart in rows the details an independent matcher pairs
# (SIFT, ratio test, those agreeing with a fundamental matrix found by RANSAC) lie before and
# after its correction, at the median and the 90th percentile.
def sift_matches(left, right):
    grey_left, grey_right = cv2.imread(left, 0), cv2.imread(right, 0)
    sift = cv2.SIFT_create()
    kl, dl = sift.detectAndCompute(grey_left, None)
    kr, dr = sift.detectAndCompute(grey_right, None)
    pairs = cv2.BFMatcher().knnMatch(dl, dr, k=2)
    good = [m for m, n in pairs if m.distance < 0.75 * n.distance]
    pl = np.float32([kl[m.queryIdx].pt for m in good])
    pr = np.float32([kr[m.trainIdx].pt for m in good])
    _, mask = cv2.findFundamentalMat(pl, pr, cv2.FM_RANSAC, 1.0, 0.999)
    keep = mask.ravel() == 1
    return pl[keep], pr[keep], grey_left.shape

print()
print("| pair | matched details | align says | rows apart before: median, 90 % | after: median, 90 % |")
print("|------|-----------------|------------|---------------------------------|---------------------|")
for first, second in [("left.jpg", "right.jpg"), ("leuvenA.jpg", "leuvenB.jpg")]:
    left, right = f"{data}/{first}", f"{data}/{second}"
    out = subprocess.run([cli, "align", left, right], capture_output=True, text=True)
    found = dict(item.split("=") for item in out.stdout.split())
    said = out.stderr.replace("plexa-cli: warning: ", "").strip().split(";")[0] or "-"
    pl, pr, (height, width) = sift_matches(left, right)
    before = np.abs(pl[:, 1] - pr[:, 1])
    _, left_y, _, right_y = corrected(found, pl, pr, width, height)
    after = np.abs(left_y - right_y)
    print(f"| {first} {second} | {len(pl)} | {said} | {np.median(before):.1f}, {np.percentile(before, 90):.1f} "
          f"| {np.median(after):.1f}, {np.percentile(after, 90):.1f} |")

# Aloe is rectified: its measured disparity (in pixels) says how far in front of the window each
# part of the scene ends up once the cyan layer is shifted by Align's cyan_x.
found = align(f"{data}/aloeL.jpg", f"{data}/aloeR.jpg")
disparity = cv2.imread(f"{data}/aloeGT.png", 0).astype(float)
shift = int(found["cyan_x"])
known = disparity > 0
in_front = disparity - shift
rim = np.zeros_like(known)
rim[:8, :] = rim[-8:, :] = True
rim[:, :8] = rim[:, -8:] = True
print()
print(f"Aloe: turn {found['angle']}, cyan_x {shift}; measured disparity {disparity[known].min():.0f} "
      f"to {disparity[known].max():.0f}; {100 * (in_front[known] > 0).mean():.2f} % of the scene in front "
      f"of the window, at most {in_front[known].max():.0f} px; within 8 px of the edges at most "
      f"{in_front[known & rim].max():.0f} px in front")
EOF
