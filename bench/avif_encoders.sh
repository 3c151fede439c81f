#!/usr/bin/env bash
# The figures behind the AVIF writer's choice of AV1 encoder and speed: each encoder that
# Debian's libavif carries (aom, rav1e, SVT-AV1), at several speeds and quantizers, one
# thread, through avifenc (the same library and settings the engine uses), on the given
# photos: CPU seconds (user + system), total bytes and mean PSNR against the source.
#
#   bench/avif_encoders.sh "CODEC:SPEED ..." "QUANTIZERS" PNG...
#   e.g. bench/avif_encoders.sh "aom:6 aom:9 aom:8:enable-qm=1 rav1e:10" "17 28" corpus/png/*.png
#
# A third field passes one codec-specific option (avifenc --advanced KEY=VALUE).
# CODEC may also be a peer, magick (ImageMagick through libheif) or vips (libvips, one
# thread), which code the JPG beside each PNG (the corpus's jpg/ folder) at their own
# quality QUANTIZER (their scale, not AV1's); SPEED is then ignored.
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
  advanced=()
  case $speed in *:*) advanced=(--advanced "${speed#*:}"); speed=${speed%%:*} ;; esac
  for q in $quantizers; do
    cpu=0
    bytes=0
    psnr_sum=0
    for source in "$@"; do
      out=$work/out.avif
      jpg=$(dirname "$source")/../jpg/$(basename "${source%.png}").jpg
      case $codec in
        magick)
          MAGICK_THREAD_LIMIT=1 /usr/bin/time -f '%U %S' -o "$work/time" \
            convert "$jpg" -quality "$q" "$out" ;;
        vips)
          VIPS_CONCURRENCY=1 /usr/bin/time -f '%U %S' -o "$work/time" \
            vips copy "$jpg" "$out[Q=$q]" ;;
        *)
          # 4:2:0 8-bit, the YUV matrix the engine writes (BT.601), alpha none.
          /usr/bin/time -f '%U %S' -o "$work/time" \
            avifenc --jobs 1 --codec "$codec" --speed "$speed" --min "$q" --max "$q" "${advanced[@]}" \
            --yuv 420 --depth 8 --cicp 1/13/6 "$source" "$out" >/dev/null ;;
      esac
      cpu=$(echo "$cpu + $(sed 's/ / + /' "$work/time")" | bc -l)
      bytes=$((bytes + $(stat -c %s "$out")))
      avifdec --jobs 1 "$out" "$work/decoded.png" >/dev/null
      psnr=$(compare -metric PSNR "$source" "$work/decoded.png" null: 2>&1 || true)
      case $psnr in inf*|"") psnr=99 ;; esac
      psnr_sum=$(echo "$psnr_sum + $psnr" | bc -l)
      rm -f "$work/decoded.png" "$out"
    done
    printf '%s\t%s\t%s\t%.2f\t%s\t%.2f\n' "$codec${advanced[1]:+ ${advanced[1]}}" "$speed" "$q" "$cpu" "$bytes" \
      "$(echo "$psnr_sum / $#" | bc -l)"
  done
done
