#!/usr/bin/env bash
# Remakes scores.tsv: each distorted file of this folder decoded to PNG by the engine,
# then scored against its reference by the metric's reference implementation.
#
#   make_scores.sh PIXMORPH_CONVERT SSIMULACRA2
#
# SSIMULACRA2 is ssimulacra2 2.1 built, out of this tree, from Cloudinary's public
# ssimulacra2 repository (commit 81feacf) with its build_ssimulacra script.
# With --codings, first writes the distorted files themselves from the references:
# NAME.QUALITY.FORMAT is REFERENCE.png coded at QUALITY (the list below).
set -euo pipefail
codings=0
if [ "${1:-}" = --codings ]; then codings=1; shift; fi
convert_tool=$1 reference_tool=$2
cd "$(dirname "$0")"

# reference  quality  format
CODINGS="
photo 20 jpg
photo 50 jpg
photo 80 jpg
photo 95 jpg
photo 30 webp
photo 75 webp
photo 30 avif
photo 60 avif
photo_odd 30 jpg
photo_odd 90 jpg
photo_odd 50 webp
photo_odd 50 avif
plasma 60 jpg
plasma 40 avif
plasma 85 webp
grey 50 jpg
grey 60 webp
alpha 50 webp
alpha 90 webp
alpha 50 avif
graphic 70 jpg
graphic 70 webp
tiny 50 jpg
tiny 50 webp
tiny_odd 40 jpg
tiny_odd 60 avif
"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
{
  echo "# reference	distorted	score of the reference implementation"
  while read -r name quality format; do
    [ -n "$name" ] || continue
    distorted=$name.q$quality.$format
    if [ $codings = 1 ]; then "$convert_tool" "$name.png" "$distorted" "$quality" >/dev/null; fi
    "$convert_tool" "$distorted" "$tmp/decoded.png" >/dev/null
    printf '%s.png\t%s\t%s\n' "$name" "$distorted" "$("$reference_tool" "$name.png" "$tmp/decoded.png")"
  done <<<"$CODINGS"
} > scores.tsv
