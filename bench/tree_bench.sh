#!/usr/bin/env bash
# Folder trees and shards:
#  1. A tree of photos (the corpus's JPGs in three folders) to PNG: one unsharded run
#     with --jobs 1 against three shard workers (examples/shard-worker.sh, --jobs 1 each)
#     started at once into one folder, paired with farm-bench; and two workers of two
#     shards. Prints the files and bytes each side wrote (they must be equal).
#     The workers run in this script's session: where the kernel groups the processes
#     of a session for scheduling (sched_autogroup_enabled), on a machine busy with other
#     sessions they share one session's part of the processors, as one run does; the
#     figures then show the cost of sharding (CPU time), not the gain of N machines.
#  2. --recursive over a tree of small JPGs (100 folders of SMALL_FILES/100) to BMP with
#     /usr/bin/time -v: wall time, time per file and peak memory, at a tenth of the files
#     and at all of them, so that flat cost per file shows.
#
#   bench/tree_bench.sh [RUNS]     (default 5)
# BENCH_DIR overrides the work folder (build-bench); PTGX_CORPUS names a corpus built by
# make_corpus.sh before; SMALL_FILES the number of small files (default 100000);
# BENCH_PARTS="2" runs the second part only.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
# shellcheck source=bench/small_files.sh
. bench/small_files.sh
runs=${1:-5}
work=${BENCH_DIR:-$repo/build-bench}
corpus=${PTGX_CORPUS:-$work/corpus}
cli=${PTGX_CLI:-$repo/build/src/cli/pantoglyph-cli}
small=${SMALL_FILES:-100000}
worker=$repo/examples/shard-worker.sh
mkdir -p "$work"
[ -x "$cli" ] || { echo "build pantoglyph-cli first ($cli)" >&2; exit 1; }
[ -d "$corpus/jpg" ] || bash "$repo/../shared/make_corpus.sh" "$corpus"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

parts=" ${BENCH_PARTS:-1 2} "
# 1. Shards on a tree of photos.
if [[ $parts == *" 1 "* ]]; then
photos=$work/photo-tree
rm -rf "$photos"
for folder in 2019 2020/summer 2021; do
  mkdir -p "$photos/$folder"
  for f in "$corpus"/jpg/*.jpg; do cp "$f" "$photos/$folder/$(basename "$f" .jpg)-${folder//\//-}.jpg"; done
done
files=$(find "$photos" -name '*.jpg' | wc -l)
echo "photo tree: $files JPGs, $(du -sh "$photos" | cut -f1)"
one="rm -rf $work/one && mkdir $work/one && exec $cli batch --input $photos --output $work/one \
--from JPG --to PNG --recursive --jobs 1 --overwrite skip >/dev/null 2>&1"
shards() {  # N: N workers at once, --jobs 1 each
  local n=$1 k cmd="rm -rf $work/sharded && mkdir $work/sharded"
  for k in $(seq "$n"); do
    cmd+=" && { PANTOGLYPH_SHARDS=$n PANTOGLYPH_CLI=$cli PANTOGLYPH_OPTIONS='--jobs 1' $worker $photos $work/sharded JPG PNG $k >$work/shard$k.jsonl 2>&1 & }"
  done
  echo "$cmd && wait"
}
echo "== three shards at once (A) against one unsharded run (B), --jobs 1 each"
farm-bench -n "$runs" --warmup 0 --timeout 3600 --vs "sh -c '$one'" -- sh -c "$(shards 3)"
diff -r "$work/one" "$work/sharded" >/dev/null && echo "outputs identical: $(find "$work/one" -type f | wc -l) files, $(du -sb "$work/one" | cut -f1) bytes"
for k in 1 2 3; do echo "shard $k/3: $(grep -c '"result":"converted"' "$work/shard$k.jsonl") files"; done
echo "== two shards at once (A) against one unsharded run (B)"
farm-bench -n "$runs" --warmup 0 --timeout 3600 --vs "sh -c '$one'" -- sh -c "$(shards 2)"
for k in 1 2; do echo "shard $k/2: $(grep -c '"result":"converted"' "$work/shard$k.jsonl") files"; done
echo "load average after part 1: $(cut -d' ' -f1-3 /proc/loadavg)"
fi
[[ $parts == *" 2 "* ]] || exit 0

# 2. --recursive on a tree of small files.
tree=$work/small-tree
if [ ! -d "$tree" ] || [ "$(find "$tree" -name '*.jpg' | wc -l)" -ne "$small" ]; then
  make_small_jpgs "$work/small-seed" 100 "$cli"
  rm -rf "$tree"
  python3 - "$work/small-seed/jpg" "$tree" "$small" <<'PY'
import os, sys
seeds, tree, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = [open(f"{seeds}/small{i:05d}.jpg", "rb").read() for i in range(16)]
per = max(1, count // 100)
for i in range(count):
    folder = f"{tree}/d{i // per:03d}"
    if i % per == 0:
        os.makedirs(folder, exist_ok=True)
    with open(f"{folder}/small{i:06d}.jpg", "wb") as f:
        f.write(data[i % 16])
PY
fi
tenth=$work/small-tree-tenth
if [ ! -d "$tenth" ]; then
  mkdir -p "$tenth"
  for d in "$tree"/d00?; do [ -d "$d" ] && cp -r "$d" "$tenth/"; done
fi
for input in "$tenth" "$tree"; do
  n=$(find "$input" -name '*.jpg' | wc -l)
  for run in $(seq "$runs"); do
    rm -rf "$work/tree-out" && mkdir "$work/tree-out"
    /usr/bin/time -v "$cli" batch --input "$input" --output "$work/tree-out" --from JPG --to BMP \
      --recursive --overwrite skip >/dev/null 2>"$work/time.txt" || true
    wall=$(grep 'Elapsed (wall clock)' "$work/time.txt" | awk '{print $NF}')
    peak=$(grep 'Maximum resident' "$work/time.txt" | awk '{print $NF}')
    echo "recursive $n files, run $run: wall $wall, peak ${peak} KiB, load $(cut -d' ' -f1 /proc/loadavg)"
  done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
