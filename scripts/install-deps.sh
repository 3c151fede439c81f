#!/usr/bin/env bash
# Installs the Debian packages that are missing, so a second run installs nothing.
#   install-deps.sh           what building and running the program need
#   install-deps.sh --tests   that and what only the tests need: GoogleTest, headless
#                             Chromium, clang with the fuzzer runtime, ImageMagick, Xvfb,
#                             the independent decoders the engine tests compare with
#                             (dwebp/cwebp, tiff2rgba, avifdec/avifenc, heif-convert,
#                             Pillow, exiftool), the tools that check the Debian package,
#                             and a one-node Slurm (slurm-wlm, munge) and GNU parallel for
#                             the cluster examples (the tests start the daemons themselves)
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev
  libjpeg62-turbo-dev libspng-dev libgif-dev libdeflate-dev zlib1g-dev
  libwebp-dev libtiff-dev libavif-dev libheif-dev liblcms2-dev
  fonts-dejavu-core
)
TEST_PACKAGES=(
  libgtest-dev
  clang libclang-rt-14-dev libfuzzer-14-dev
  chromium xvfb xauth
  imagemagick
  webp libtiff-tools libavif-bin libheif-examples python3-pil libimage-exiftool-perl
  dpkg-dev desktop-file-utils appstream man-db openbox lintian devscripts
  slurm-wlm munge parallel
)

case "${1:-}" in
  "") ;;
  --tests) PACKAGES+=("${TEST_PACKAGES[@]}") ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
