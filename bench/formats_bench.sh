#!/usr/bin/env bash
# The newer formats against libvips (and ImageMagick where it is the faster AVIF encoder),
# one thread each, on photos of the corpus: each task converts every photo in turn, and
# farm-bench pairs our command with the peer's run by run. Prints farm-bench's medians (cpu,
# wall, peak), the pairwise ratios ours/peer, and the total bytes each wrote.
#
#   bench/formats_bench.sh PIXMORPH_CONVERT CORPUS_DIR [RUNS] [PHOTO...]
#   e.g. bench/formats_bench.sh build/src/engine/pixmorph-convert /tmp/ptg-corpus 3
#
# CORPUS_DIR is made by make_corpus.sh (its png/ and jpg/ folders); the default photos are
# four of 1.9 to 6.3 megapixels. Inputs in the newer formats are made from the PNGs: WebP
# and AVIF by pixmorph-convert at quality 80, HEIC by heif-enc -q 80, TIFF by libvips
# (Deflate with horizontal differencing).
# Settings: our quality 80 is libwebp's 88 (src/engine/formats/quality_scales.h), so libvips
# writes WebP with Q=88; AVIF has no shared scale, so the byte totals are printed beside
# the times; JPG at quality 80 on both sides; TIFF Deflate with differencing on both sides.
set -euo pipefail
convert_tool=$(realpath "$1")
corpus=$2
runs=${3:-3}
shift $(( $# >= 3 ? 3 : $# ))
photos=("$@")
[ ${#photos[@]} -gt 0 ] || photos=(aitzgorri life raindrops storm)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VIPS_CONCURRENCY=1 MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1
mkdir -p "$work/in" "$work/ours" "$work/peer"
for p in "${photos[@]}"; do
  cp "$corpus/jpg/$p.jpg" "$corpus/png/$p.png" "$work/in/"
  "$convert_tool" "$work/in/$p.png" "$work/in/$p.webp" 80 >/dev/null
  "$convert_tool" "$work/in/$p.png" "$work/in/$p.avif" 80 >/dev/null
  heif-enc -q 80 -o "$work/in/$p.heic" "$work/in/$p.png" >/dev/null
  vips copy "$work/in/$p.png" "$work/in/$p.tif[compression=deflate,predictor=horizontal]"
done
names="${photos[*]}"

# loop FROM TO COMMAND-WITH-%IN-AND-%OUT: a shell line converting every photo
loop() {
  local command=${3//%IN/\$in/\$p.$1}
  echo "for p in $names; do ${command//%OUT/\$out/\$p.$2}; done"
}

# task NAME FROM TO OURS PEER PEERNAME
task() {
  local name=$1 from=$2 to=$3 ours=$4 peer=$5 peer_name=$6
  rm -f "$work"/ours/* "$work"/peer/*
  echo "== $name: ours (A) against $peer_name (B)"
  farm-bench -n "$runs" --timeout 3000 \
    --vs "env in=$work/in out=$work/peer sh -c '$(loop "$from" "$to" "$peer")'" -- \
    env in="$work/in" out="$work/ours" sh -c "$(loop "$from" "$to" "$ours")" 2>&1 |
    grep -E "^(A|B) (cpu|wall|peak)|^A/B (cpu|wall)"
  echo "bytes: ours $(cat "$work"/ours/* | wc -c), $peer_name $(cat "$work"/peer/* | wc -c)"
}

echo "photos: $names; load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
task "JPG->WEBP q80" jpg webp "$convert_tool %IN %OUT 80 >/dev/null" "vips copy %IN %OUT[Q=88]" libvips
task "PNG->WEBP q80" png webp "$convert_tool %IN %OUT 80 >/dev/null" "vips copy %IN %OUT[Q=88]" libvips
task "WEBP->PNG" webp png "$convert_tool %IN %OUT >/dev/null" "vips copy %IN %OUT" libvips
task "JPG->AVIF q80" jpg avif "$convert_tool %IN %OUT 80 >/dev/null" "convert %IN -quality 80 %OUT" ImageMagick
task "AVIF->PNG" avif png "$convert_tool %IN %OUT >/dev/null" "vips copy %IN %OUT" libvips
task "HEIC->JPG q80" heic jpg "$convert_tool %IN %OUT 80 >/dev/null" "vips copy %IN %OUT[Q=80]" libvips
task "TIFF->JPG q80" tif jpg "$convert_tool %IN %OUT 80 >/dev/null" "vips copy %IN %OUT[Q=80]" libvips
task "JPG->TIFF" jpg tif "$convert_tool %IN %OUT >/dev/null" \
  "vips copy %IN %OUT[compression=deflate,predictor=horizontal]" libvips
