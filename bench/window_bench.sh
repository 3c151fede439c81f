#!/usr/bin/env bash
# The window's "Convert files" on the real widgets (bench/window_batch_bench.cpp drives
# them) against `pantoglyph-cli batch`:
#   photos: the photo corpus JPG->BMP, the window (one thread per core) against --jobs 1
#           (target on 2 cores: at least 1.7 times as fast) and against the default jobs;
#   small:  2,000 JPGs of 64x64 to PNG, the window against the default jobs (target: at
#           most 1.5 times the time);
#   memory: the window's resident memory before and after a batch of 10,000 small JPGs
#           (target: at most 0.5 KB more a file), from a fresh window and after a warm-up.
# Medians of RUNS runs (wall seconds).
#
#   bench/window_bench.sh [RUNS]        (default 5)
# BENCH_DIR overrides the work folder (build-bench); PTGX_CORPUS names a corpus built before.
# QT_QPA_PLATFORM picks the platform (offscreen unless set; under xvfb-run use xcb).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
# shellcheck source=bench/peers.sh
. bench/peers.sh
# shellcheck source=bench/small_files.sh
. bench/small_files.sh
runs=${1:-5}
work=${BENCH_DIR:-$repo/build-bench}
corpus=${PTGX_CORPUS:-$work/corpus}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
install_missing_packages time

# PTGX_CLI and PTGX_WINDOW_BENCH name programs built before (e.g. of an older commit).
cli=${PTGX_CLI:-$work/build-window/src/cli/pantoglyph-cli}
window=${PTGX_WINDOW_BENCH:-$work/build-window/bench/window_batch_bench}
if [ -z "${PTGX_CLI:-}" ] || [ -z "${PTGX_WINDOW_BENCH:-}" ]; then
  echo "building pantoglyph-cli and window_batch_bench (Release)" >&2
  cmake -S . -B "$work/build-window" -DCMAKE_BUILD_TYPE=Release -DPTGX_BUILD_TESTS=OFF \
    -DPTGX_BUILD_BENCH=ON >/dev/null
  cmake --build "$work/build-window" --parallel 2 --target pantoglyph-cli window_batch_bench >/dev/null
fi

ensure_corpus "$corpus"
make_small_jpgs "$work/small10000" 10000 "$cli"
small2000=$work/small2000/jpg
if [ "$(find "$small2000" -name '*.jpg' 2>/dev/null | wc -l)" -ne 2000 ]; then
  rm -rf "$small2000"; mkdir -p "$small2000"
  find "$work/small10000/jpg" -name "*.jpg" | sort >"$work/small-names.txt"
  head -n 2000 "$work/small-names.txt" | xargs cp -t "$small2000"
fi
out=$work/window-out

median() { sort -g | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }

# cli_time SRC FROM TO JOBS -> median wall seconds
cli_time() {
  local r times=()
  for ((r = 0; r < runs; r++)); do
    rm -rf "$out"; mkdir -p "$out"
    /usr/bin/time -f %e -o "$work/time.txt" "$cli" batch --input "$1" --output "$out" \
      --from "$2" --to "$3" --overwrite yes ${4:+--jobs "$4"} >/dev/null 2>&1
    times+=("$(cat "$work/time.txt")")
  done
  printf '%s\n' "${times[@]}" | median
}

# window_time SRC FROM TO -> median wall seconds of the runs in one window
window_time() {
  "$window" "$1" "$out" "$2" "$3" "$runs" 2>/dev/null | tee "$work/window.txt" >&2
  sed -n 's/^run [0-9]*: \([0-9.]*\) s.*/\1/p' "$work/window.txt" | median
}

echo "$(nproc) cores; median of $runs runs; load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
photos_one=$(cli_time "$corpus/jpg" jpg bmp 1)
photos_default=$(cli_time "$corpus/jpg" jpg bmp "")
photos_window=$(window_time "$corpus/jpg" jpg bmp)
small_default=$(cli_time "$small2000" jpg png "")
small_window=$(window_time "$small2000" jpg png)

awk -v a="$photos_one" -v b="$photos_default" -v w="$photos_window" \
  'BEGIN { printf "photos JPG->BMP: cli --jobs 1 %.2f s, cli default %.2f s, window %.2f s;" \
           " window speed-up over --jobs 1 %.2f (target >= 1.7)\n", a, b, w, a / w }'
awk -v b="$small_default" -v w="$small_window" \
  'BEGIN { printf "2,000 small JPG->PNG: cli default %.2f s, window %.2f s;" \
           " window/cli %.2f (target <= 1.5)\n", b, w, w / b }'

# Memory: once from a fresh window, once after a warm-up batch of 2,000 (what the process
# sets up once, such as allocator arenas, then counts no more).
memory() {
  "$window" "$work/small10000/jpg" "$out" jpg png 1 ${1:+"$1"} 2>/dev/null | tee "$work/window.txt"
  awk -v what="$2" '/^rss before/ { before = $3 } /^run 1:/ { after = $NF; if (after == "KB") after = $(NF-1) }
       END { printf "  %s: rss %d KB -> %d KB: %.2f KB a file (target <= 0.5)\n", what, before, after, (after - before) / 10000 }' \
    "$work/window.txt"
}
echo "memory over a batch of 10,000 small JPGs to PNG:"
memory "" "from a fresh window"
memory "$small2000" "after a warm-up batch"
rm -rf "$out"
