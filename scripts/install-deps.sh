#!/bin/sh
# Installs everything Plexa needs to build, test and run, from Debian 12's packages.
set -eu

packages="build-essential cmake ninja-build pkg-config git
    qt6-base-dev libgl-dev libjpeg62-turbo-dev libpng-dev libtiff-dev
    libgif-dev libimagequant-dev libwebp-dev
    libopencv-core-dev libopencv-imgproc-dev libopencv-features2d-dev libopencv-calib3d-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth openbox xdotool imagemagick
    desktop-file-utils appstream groff-base librsvg2-bin shared-mime-info lintian"

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    sudo=""
else
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
# shellcheck disable=SC2086
$sudo apt-get install -y --no-install-recommends $missing
