#!/usr/bin/env bash
# The figures behind the quality mappings of the lossy encoders: for each quality, the total
# size of the corpus photos coded by pixmorph-convert and their mean PSNR against the
# source pixels (ImageMagick's compare), for JPG and each other lossy output format.
#
#   bench/quality_scales.sh PIXMORPH_CONVERT FORMAT QUALITIES PNG...
#   e.g. bench/quality_scales.sh build/src/engine/pixmorph-convert webp "10 20 30" corpus/png/*.png
#
# Prints one line per quality: quality, total bytes, mean PSNR in dB (capped at 99 for
# identical pixels).
set -euo pipefail
convert_tool=$1
format=$2
qualities=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for q in $qualities; do
  bytes=0
  psnr_sum=0
  for source in "$@"; do
    out=$work/out.$format
    "$convert_tool" "$source" "$out" "$q" >/dev/null
    bytes=$((bytes + $(stat -c %s "$out")))
    # Decoded by the peer formats' own tools where ImageMagick lacks a delegate.
    case $format in
      webp) dwebp -quiet "$out" -o "$work/decoded.png" ;;
      avif) avifdec --jobs 1 "$out" "$work/decoded.png" >/dev/null ;;
      *) cp "$out" "$work/decoded.$format" ;;
    esac
    decoded=$work/decoded.png
    [ "$format" = webp ] || [ "$format" = avif ] || decoded=$work/decoded.$format
    psnr=$(compare -metric PSNR "$source" "$decoded" null: 2>&1 || true)
    case $psnr in inf*|"") psnr=99 ;; esac
    psnr_sum=$(echo "$psnr_sum + $psnr" | bc -l)
    rm -f "$work"/decoded.* "$out"
  done
  printf '%s\t%s\t%.2f\n' "$q" "$bytes" "$(echo "$psnr_sum / $#" | bc -l)"
done
