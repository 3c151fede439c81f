#!/usr/bin/env bash
# The newer formats against libvips, one thread each, with farm-bench pairing the two
# commands run by run (A is pixmorph-convert, B libvips): JPG->WebP at the same libwebp
# quality, TIFF->JPG, JPG->TIFF (both Deflate with horizontal differencing) and HEIC->JPG.
# Prints farm-bench's medians (cpu, wall, peak) and the pairwise A/B ratios per task.
#
#   bench/formats_bench.sh PIXMORPH_CONVERT PHOTO.jpg PHOTO.heic [RUNS]
#
# WebP: our quality 80 is libwebp's 88 (src/engine/quality_scales.h), so libvips gets Q=88.
set -euo pipefail
convert_tool=$1
jpg=$2
heic=$3
runs=${4:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VIPS_CONCURRENCY=1
vips copy "$jpg" "$work/in.tif"

task() {
  local name=$1 ours=$2 theirs=$3
  echo "== $name"
  farm-bench -n "$runs" --timeout 900 --vs "$theirs" -- $ours 2>&1 |
    grep -E "^(A|B) (cpu|wall|peak)|^A/B (cpu|wall)"
}

task "JPG->WEBP q80" "$convert_tool $jpg $work/o.webp 80" "vips copy $jpg $work/v.webp[Q=88]"
task "TIFF->JPG q80" "$convert_tool $work/in.tif $work/o.jpg 80" "vips copy $work/in.tif $work/v.jpg[Q=80]"
task "JPG->TIFF" "$convert_tool $jpg $work/o.tif 80" \
  "vips copy $jpg $work/v.tif[compression=deflate,predictor=horizontal]"
task "HEIC->JPG q80" "$convert_tool $heic $work/h.jpg 80" "vips copy $heic $work/vh.jpg[Q=80]"
ls -l "$work"/o.webp "$work"/v.webp "$work"/o.jpg "$work"/v.jpg "$work"/o.tif "$work"/v.tif \
  "$work"/h.jpg "$work"/vh.jpg | awk '{print $5, $NF}'
