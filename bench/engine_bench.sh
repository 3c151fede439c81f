#!/usr/bin/env bash
# Speed, output size and peak memory of the conversion engine against its peers, in one run
# on the photo corpus, one thread each:
#   pixmorph-convert (one process per file), ImageMagick (mogrify), GraphicsMagick
#   (gm mogrify), libvips (vips copy per file) and Pillow (one python3 process).
# Prints per task the median wall time of RUNS runs, each peer's time and output size as a
# ratio to ours (a time ratio above 1 means we are faster), and the peak resident memory;
# then our ratio to the fastest peer whose output is no larger than ours (2% slack for JPG,
# 5% for PNG, any size for BMP).
# Then the JPG sizes against cjpeg at the same quality, subsampling and Huffman choice, and
# the peak memory of converting the corpus's large image.
#
#   bench/engine_bench.sh [RUNS]        (default 3)
# BENCH_DIR overrides the work folder (build-bench); PTGX_CORPUS names a corpus built before.
# BENCH_TASKS picks tasks by label (e.g. "PNG->JPG@80 JPG->PNG"); BENCH_BASELINE names another
# pixmorph-convert (one built from an older commit, say) measured as the peer "base";
# BENCH_TOOLS limits the peers (e.g. "magick pillow"; ours is always measured).
#
# Installs the peers with apt-get when they are missing (needs root or sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
# shellcheck source=bench/peers.sh
. bench/peers.sh
runs=${1:-3}
work=${BENCH_DIR:-$repo/build-bench}
corpus=${PTGX_CORPUS:-$work/corpus}
scratch=$work/out
python=/usr/bin/python3  # Debian's Python, where python3-pil lives

peers=(imagemagick graphicsmagick libvips-tools python3-pil libjpeg-turbo-progs time)
install_missing_packages "${peers[@]}"

echo "building pixmorph-convert (Release)" >&2
cmake -S . -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DPTGX_BUILD_GUI=OFF -DPTGX_BUILD_TESTS=OFF >/dev/null
cmake --build "$work/build" --parallel 2 --target pixmorph-convert >/dev/null
convert_tool=$work/build/src/engine/pixmorph-convert

ensure_corpus "$corpus"

export MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1 VIPS_CONCURRENCY=1 OMP_THREAD_LIMIT=1

# convert_folder TOOL SRC_DIR IN_EXT OUT_EXT QUALITY OUT_DIR
convert_folder() {
  local tool=$1 src=$2 in=$3 out_ext=$4 q=$5 out=$6 f
  case $tool in
    ours|base)
      local binary=$convert_tool
      [ "$tool" = base ] && binary=$baseline_tool
      for f in "$src"/*."$in"; do
        "$binary" "$f" "$out/$(basename "${f%.*}").$out_ext" "${q:-80}" >/dev/null
      done ;;
    *)
      convert_folder_with_peer "$@" ;;
  esac
}

# measure TOOL SRC IN OUT_EXT Q -> "seconds peak_kb bytes", or "fail"
measure() {
  local out=$scratch/$1
  rm -rf "$out"; mkdir -p "$out"
  export -f convert_folder convert_folder_with_peer
  export convert_tool baseline_tool python
  if ! /usr/bin/time -f "%e %M" -o "$work/time.txt" \
      bash -c 'convert_folder "$@"' _ "$1" "$2" "$3" "$4" "$5" "$out" >/dev/null 2>"$work/err.txt"; then
    echo fail; return
  fi
  local count
  count=$(find "$out" -type f | wc -l)
  [ "$count" -gt 0 ] || { echo fail; return; }
  echo "$(cat "$work/time.txt") $(du -sb "$out" | cut -f1)"
}

median() { sort -g | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }

tasks=(
  "JPG->PNG jpg png -"
  "BMP->JPG@80 bmp jpg 80"
  "PNG->JPG@80 png jpg 80"
  "GIF->PNG gif png -"
  "JPG->BMP jpg bmp -"
  "JPG->JPG@60 jpg jpg 60"
)
read -r -a tools <<<"ours ${BENCH_TOOLS:-magick gm vips pillow}"
baseline_tool=${BENCH_BASELINE:-}
[ -n "$baseline_tool" ] && tools+=(base)
selected=${BENCH_TASKS:-}

printf '%-12s %-7s %9s %10s %10s %11s %9s\n' task tool "wall s" "time/ours" "out MB" "size/ours" "peak MB"
for task in "${tasks[@]}"; do
  read -r label in out_ext q <<<"$task"
  [ "$q" = - ] && q=""
  if [ -n "$selected" ] && [[ " $selected " != *" $label "* ]]; then continue; fi
  declare -A wall=() size=() peak=()
  for tool in "${tools[@]}"; do
    times=()
    peak_kb=0
    for ((r = 0; r < runs; r++)); do
      result=$(measure "$tool" "$corpus/$in" "$in" "$out_ext" "$q")
      [ "$result" = fail ] && { times=(); break; }
      read -r secs kb bytes <<<"$result"
      times+=("$secs")
      ((kb > peak_kb)) && peak_kb=$kb
      size[$tool]=$bytes
    done
    if [ ${#times[@]} -eq 0 ]; then
      wall[$tool]=fail
    else
      wall[$tool]=$(printf '%s\n' "${times[@]}" | median)
      peak[$tool]=$peak_kb
    fi
  done
  for tool in "${tools[@]}"; do
    if [ "${wall[$tool]}" = fail ] || [ "${wall[ours]}" = fail ]; then
      printf '%-12s %-7s %9s\n' "$label" "$tool" "failed"
      continue
    fi
    awk -v l="$label" -v t="$tool" -v w="${wall[$tool]}" -v wo="${wall[ours]}" \
        -v s="${size[$tool]}" -v so="${size[ours]}" -v p="${peak[$tool]}" 'BEGIN {
      printf "%-12s %-7s %9.2f %10.2f %10.1f %11.3f %9.0f\n", l, t, w, w / wo, s / 1e6, s / so, p / 1024 }'
  done
  slack=1e9
  case $out_ext in jpg) slack=0.02 ;; png) slack=0.05 ;; esac
  fastest="" fastest_wall=""
  for tool in "${tools[@]}"; do
    case $tool in ours|base) continue ;; esac
    [ "${wall[$tool]}" = fail ] || [ "${wall[ours]}" = fail ] && continue
    if awk -v s="${size[$tool]}" -v so="${size[ours]}" -v k="$slack" 'BEGIN { exit !(s <= so * (1 + k)) }' &&
       { [ -z "$fastest" ] || awk -v a="${wall[$tool]}" -v b="$fastest_wall" 'BEGIN { exit !(a < b) }'; }; then
      fastest=$tool fastest_wall=${wall[$tool]}
    fi
  done
  if [ -n "$fastest" ]; then
    awk -v l="$label" -v t="$fastest" -v w="$fastest_wall" -v wo="${wall[ours]}" \
      'BEGIN { printf "%-12s ratio to the fastest peer no larger than ours (%s): %.2f\n", l, t, w / wo }'
  fi
  unset wall size peak
done

echo
echo "JPG size against cjpeg (same quality, 4:2:0 below 90, optimised Huffman up to 16 MP):"
ppm=$work/ppm
for task in "BMP->JPG@80 bmp 80" "PNG->JPG@80 png 80" "JPG->JPG@60 jpg 60"; do
 read -r label in q <<<"$task"
  if [ -n "$selected" ] && [[ " $selected " != *" $label "* ]]; then continue; fi
  rm -rf "$ppm" "$scratch/cjpeg" "$scratch/ours"; mkdir -p "$ppm" "$scratch/cjpeg" "$scratch/ours"
  for f in "$corpus/$in"/*."$in"; do
    name=$(basename "${f%.*}")
    convert "$f" -depth 8 "PPM:$ppm/$name.ppm"
    read -r width height <<<"$(identify -format '%w %h' "$f")"
    pixels=$((width * height))
    sampling=2x2; [ "$q" -ge 90 ] && sampling=1x1
    optimize=-optimize; [ "$pixels" -gt 16000000 ] && optimize=""
    cjpeg -quality "$q" -sample "$sampling" $optimize -outfile "$scratch/cjpeg/$name.jpg" "$ppm/$name.ppm"
    "$convert_tool" "$f" "$scratch/ours/$name.jpg" "$q" >/dev/null
  done
  awk -v l="$label" -v o="$(du -sb "$scratch/ours" | cut -f1)" -v c="$(du -sb "$scratch/cjpeg" | cut -f1)" \
    'BEGIN { printf "  %-12s ours %.2f MB, cjpeg %.2f MB, ratio %.4f\n", l, o / 1e6, c / 1e6, o / c }'
done

echo
echo "Peak resident memory, large image (decoded size in brackets):"
for in in jpg bmp png; do
  src=$corpus/large/large.$in
  decoded=$(identify -format '%[fx:w*h*3/1048576]' "$src")
  for out_ext in bmp jpg png; do
    if ! /usr/bin/time -f "%M %e" -o "$work/time.txt" "$convert_tool" "$src" "$scratch/large.$out_ext" 90 >/dev/null; then
      printf '  large.%s -> %s: failed\n' "$in" "$out_ext"
      continue
    fi
    read -r kb secs <"$work/time.txt"
    printf '  large.%s -> %s: %6.1f MiB in %5.1f s  [decoded %.0f MiB]\n' "$in" "$out_ext" \
      "$(awk -v k="$kb" 'BEGIN {print k / 1024}')" "$secs" "$decoded"
  done
done
rm -rf "$scratch" "$ppm"
