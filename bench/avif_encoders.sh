#!/usr/bin/env bash
# The figures behind the AVIF writer's choice of AV1 encoder and speed: each encoder that
# Debian's libavif carries (aom, rav1e, SVT-AV1), at several speeds and quantizers, one
# thread, through avifenc (the same library and settings the engine uses), on the given
# photos: CPU seconds (user + system), total bytes and mean PSNR against the source.
#
#   bench/avif_encoders.sh "CODEC:SPEED ..." "QUANTIZERS" PNG...
#   e.g. bench/avif_encoders.sh "aom:6 aom:9 svt:8 rav1e:10" "17 28" corpus/png/*.png
#
# Prints one line per codec, speed and quantizer: codec, speed, quantizer, CPU seconds,
# bytes, mean PSNR in dB. Compare rows at equal PSNR: a faster row that needs a lower
# quantizer to reach it pays in bytes.
set -euo pipefail
settings=$1
quantizers=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for setting in $settings; do
  codec=${setting%%:*}
  speed=${setting#*:}
  for q in $quantizers; do
    cpu=0
    bytes=0
    psnr_sum=0
    for source in "$@"; do
      out=$work/out.avif
      # 4:2:0 8-bit, the YUV matrix the engine writes (BT.601), alpha none.
      /usr/bin/time -f '%U %S' -o "$work/time" \
        avifenc --jobs 1 --codec "$codec" --speed "$speed" --min "$q" --max "$q" \
        --yuv 420 --depth 8 --cicp 1/13/6 "$source" "$out" >/dev/null
      cpu=$(echo "$cpu + $(sed 's/ / + /' "$work/time")" | bc -l)
      bytes=$((bytes + $(stat -c %s "$out")))
      avifdec --jobs 1 "$out" "$work/decoded.png" >/dev/null
      psnr=$(compare -metric PSNR "$source" "$work/decoded.png" null: 2>&1 || true)
      case $psnr in inf*|"") psnr=99 ;; esac
      psnr_sum=$(echo "$psnr_sum + $psnr" | bc -l)
      rm -f "$work/decoded.png" "$out"
    done
    printf '%s\t%s\t%s\t%.2f\t%s\t%.2f\n' "$codec" "$speed" "$q" "$cpu" "$bytes" \
      "$(echo "$psnr_sum / $#" | bc -l)"
  done
done
