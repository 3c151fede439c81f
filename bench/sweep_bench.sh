#!/usr/bin/env bash
# The quality sweep of a single-file run against one conversion: for each photo, the
# median wall time and CPU time (user + system) of RUNS runs of
#   pantoglyph-cli single PHOTO --to JPG --quality 90:10:10   (nine JPGs)
#   pantoglyph-cli single PHOTO --to JPG --quality 80         (one JPG)
# and the sweep's time as a ratio to the one conversion (target on two cores: at most 2.5).
# Each run starts from a fresh copy of the photo, since one JPG at one quality replaces it.
#
#   bench/sweep_bench.sh [RUNS] [PHOTO...]   (default 5 runs; the corpus's 6 MP JPGs)
# BENCH_DIR overrides the work folder (build-bench); PTGX_CORPUS names a corpus built
# before; PTGX_CLI names a pantoglyph-cli built before (e.g. of an older commit).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
# shellcheck source=bench/peers.sh
. bench/peers.sh
runs=${1:-5}
shift || true
work=${BENCH_DIR:-$repo/build-bench}
corpus=${PTGX_CORPUS:-$work/corpus}
scratch=$work/sweep-out
export QT_QPA_PLATFORM=offscreen

cli=${PTGX_CLI:-$work/build-cli/src/cli/pantoglyph-cli}
if [ -z "${PTGX_CLI:-}" ]; then
  echo "building pantoglyph-cli (Release)" >&2
  cmake -S . -B "$work/build-cli" -DCMAKE_BUILD_TYPE=Release -DPTGX_BUILD_TESTS=OFF >/dev/null
  cmake --build "$work/build-cli" --parallel 2 --target pantoglyph-cli >/dev/null
fi

photos=("$@")
if [ ${#photos[@]} -eq 0 ]; then
  ensure_corpus "$corpus"
  photos=("$corpus/jpg/aitzgorri.jpg" "$corpus/jpg/friends.jpg" "$corpus/jpg/free.jpg")
fi

median() { sort -g | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }

# run QUALITY -> "wall_seconds cpu_seconds" of one command on a fresh copy. The wall time
# is read to the microsecond (time's own is to the hundredth, coarse beside 0.05 s).
run() {
  rm -rf "$scratch"; mkdir -p "$scratch"
  cp "$photo" "$scratch/photo.jpg"
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f "%U %S" -o "$work/time.txt" \
    "$cli" single "$scratch/photo.jpg" --to JPG --quality "$1" --overwrite yes >/dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) '{print ns / 1e9, $1 + $2}' "$work/time.txt"
}

printf '%-16s %10s %10s %8s %10s %10s %8s\n' photo "one wall" "sweep wall" ratio "one cpu" "sweep cpu" ratio
for photo in "${photos[@]}"; do
  one_wall=() one_cpu=() sweep_wall=() sweep_cpu=()
  for ((r = 0; r < runs; r++)); do
    read -r wall cpu <<<"$(run 80)"; one_wall+=("$wall"); one_cpu+=("$cpu")
    read -r wall cpu <<<"$(run 90:10:10)"; sweep_wall+=("$wall"); sweep_cpu+=("$cpu")
  done
  ow=$(printf '%s\n' "${one_wall[@]}" | median); sw=$(printf '%s\n' "${sweep_wall[@]}" | median)
  oc=$(printf '%s\n' "${one_cpu[@]}" | median); sc=$(printf '%s\n' "${sweep_cpu[@]}" | median)
  awk -v p="$(basename "$photo")" -v ow="$ow" -v sw="$sw" -v oc="$oc" -v sc="$sc" 'BEGIN {
    printf "%-16s %10.3f %10.3f %8.2f %10.3f %10.3f %8.2f\n", p, ow, sw, sw / ow, oc, sc, sc / oc }'
done
rm -rf "$scratch"
