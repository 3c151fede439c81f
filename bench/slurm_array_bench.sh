#!/usr/bin/env bash
# The Slurm array example on a one-node Slurm started here (tests/cli/one_node_slurm.sh,
# root only): a tree of 36 photos (the corpus's 12 JPGs in three folders) to PNG through
# examples/slurm-array.sh (8 tasks, one processor each) against one unsharded run with
# the default --jobs, RUNS times each. Prints each run's wall time and CPU time (user +
# system of every conversion process, measured by /usr/bin/time around pantoglyph-cli),
# the medians, and whether the outputs are the same bytes.
#
#   bench/slurm_array_bench.sh [RUNS]     (default 3)
# BENCH_DIR overrides the work folder (build-bench); PTGX_CORPUS names a corpus built by
# make_corpus.sh before.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
runs=${1:-3}
work=${BENCH_DIR:-$repo/build-bench}/slurm-array
corpus=${PTGX_CORPUS:-${BENCH_DIR:-$repo/build-bench}/corpus}
cli=${PTGX_CLI:-$repo/build/src/cli/pantoglyph-cli}
[ "$(id -u)" = 0 ] || { echo "the one-node Slurm needs root" >&2; exit 1; }
[ -x "$cli" ] || { echo "build pantoglyph-cli first ($cli)" >&2; exit 1; }
[ -d "$corpus/jpg" ] || bash "$repo/../shared/make_corpus.sh" "$corpus"
rm -rf "$work"
mkdir -p "$work/submit"
photos=$work/photos
for folder in 2019 2020/summer 2021; do
  mkdir -p "$photos/$folder"
  for f in "$corpus"/jpg/*.jpg; do cp "$f" "$photos/$folder/$(basename "$f" .jpg)-${folder//\//-}.jpg"; done
done
echo "photo tree: $(find "$photos" -name '*.jpg' | wc -l) JPGs, $(du -sh "$photos" | cut -f1)"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# Every conversion process is timed: the worker runs this in pantoglyph-cli's place.
times=$work/times
cat >"$work/timed-cli" <<EOF
#!/bin/bash
exec /usr/bin/time -a -o "$times" -f "%e %U %S" "$cli" "\$@"
EOF
chmod +x "$work/timed-cli"
cpu_of_times() { awk '{cpu += $2 + $3} END {printf "%.2f", cpu}' "$times"; }
now() { date +%s.%N; }

# shellcheck source=tests/cli/one_node_slurm.sh
source "$repo/tests/cli/one_node_slurm.sh"
start_one_node_slurm || { echo "$slurm_failure" >&2; exit 1; }
trap stop_one_node_slurm EXIT
cp -r "$repo/examples" "$work/submit/"
export PANTOGLYPH_CLI=$work/timed-cli

array_walls=() array_cpus=() one_walls=() one_cpus=()
for run in $(seq "$runs"); do
  rm -rf "$work/array" "$work/one" "$times"
  start=$(now)
  submitted=$(cd "$work/submit" && sbatch examples/slurm-array.sh "$photos" "$work/array")
  job=${submitted##* }
  wait_for_slurm_job "$job" || { echo "the array did not end" >&2; exit 1; }
  wall=$(awk "BEGIN {printf \"%.2f\", $(now) - $start}")
  array_walls+=("$wall") array_cpus+=("$(cpu_of_times)")
  echo "run $run: array of 8 tasks: wall $wall s, CPU ${array_cpus[-1]} s ($(grep -c . "$times") processes)"

  rm -f "$times"
  mkdir "$work/one"
  start=$(now)
  "$work/timed-cli" batch --input "$photos" --output "$work/one" --from JPG --to PNG --recursive \
    --report jsonl >"$work/one.jsonl" 2>/dev/null
  wall=$(awk "BEGIN {printf \"%.2f\", $(now) - $start}")
  one_walls+=("$wall") one_cpus+=("$(cpu_of_times)")
  echo "run $run: one run, $(grep -o '"jobs":[0-9]*' "$work/one.jsonl") : wall $wall s, CPU ${one_cpus[-1]} s"
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2)}'; }
echo "median wall: array $(median "${array_walls[@]}") s, one run $(median "${one_walls[@]}") s"
echo "median CPU:  array $(median "${array_cpus[@]}") s, one run $(median "${one_cpus[@]}") s"
diff -r "$work/one" "$work/array" >/dev/null && echo "outputs identical: $(find "$work/one" -type f | wc -l) files"
for k in $(seq 8); do
  printf 'task %s: %s files\n' "$k" "$(grep -c '"type":"file"' "$work/submit/pantoglyph-${job}_$k.jsonl")"
done
