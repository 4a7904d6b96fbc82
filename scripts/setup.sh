#!/usr/bin/env bash
# Installs every system package the project builds, tests and benchmarks with.
# Idempotent and quiet when everything is already present.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libtiff-tools netpbm imagemagick ghostscript poppler-utils hyperfine time python3-numpy python3-opencv python3-skimage potrace unpaper
  fonts-dejavu-core
  libtiff-dev libleptonica-dev libcairo2-dev libopencv-imgproc-dev
  libpng-dev libjpeg62-turbo-dev zlib1g-dev libfontconfig-dev
  libdxflib-dev python3-ezdxf python3-matplotlib librecad
  qt6-base-dev libgl-dev xvfb xauth tesseract-ocr tesseract-ocr-eng
  xdg-utils shared-mime-info libfile-mimeinfo-perl
  libqpdf-dev libpango1.0-dev pango1.0-tools
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
