#!/bin/sh
# Installs everything Plexa needs to build, test and run, from Debian 12's packages.
set -eu

# shellcheck disable=SC2086
exec "$(dirname "$0")/install-packages.sh" build-essential cmake ninja-build pkg-config git \
    qt6-base-dev libgl-dev libjpeg62-turbo-dev libpng-dev libtiff-dev \
    libgif-dev libimagequant-dev libwebp-dev \
    libheif-dev libheif-examples \
    libopencv-core-dev libopencv-imgproc-dev libopencv-features2d-dev libopencv-calib3d-dev \
    libgtest-dev libgmock-dev libbenchmark-dev \
    libimage-exiftool-perl \
    xvfb xauth openbox xdotool imagemagick \
    desktop-file-utils appstream groff-base librsvg2-bin shared-mime-info lintian
