#!/usr/bin/env bash
# One large image on every core, and images of a gigapixel in little memory.
#
# Part 1: the corpus's 63.5 MP photo JPG->PNG with pixmorph-convert on one thread and on
# two (--threads 2, bands compressed in parallel), against libvips with its own threads at
# its default PNG settings (no row filters: fast, large) and with every row filter (about
# our size). Prints the median wall time of RUNS runs (the tools take turns, run by run)
# and of the CPU seconds (user + system), the times and sizes as ratios to the one-thread
# run, and the peak resident memory.
#
# Part 2: a 32768 x 32768 photo (tiles of the corpus photo, made with vips) converted
# BMP->JPG@80, JPG->BMP, JPG->PNG and PNG->JPG@80 by pixmorph-convert --threads 2 and by
# libvips: median wall time of GP_RUNS runs, sizes and peak memory. Ratios are to the
# first line of each task: above 1, slower than it. The gigapixel files
# (about 4 GB together) are made in the work folder and removed at the end.
#
#   bench/one_image_bench.sh [RUNS] [GP_RUNS]     (default 5 and 3)
# BENCH_DIR overrides the work folder (build-bench); PTGX_CORPUS names a corpus built before;
# BENCH_PARTS picks the parts ("1", "2" or "1 2", the default).
#
# The machine's load is printed before and after each part: on a shared machine the
# medians are only as good as the cores that were free. Where the kernel shares the cores
# between sessions (sched_autogroup), a session gets no more of a busy machine for
# running more threads: compare the CPU seconds, and time on a quiet machine.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
# shellcheck source=bench/peers.sh
. bench/peers.sh
runs=${1:-5}
gp_runs=${2:-3}
work=${BENCH_DIR:-$repo/build-bench}
corpus=${PTGX_CORPUS:-$work/corpus}
scratch=$work/one-image
parts=${BENCH_PARTS:-1 2}

install_missing_packages libvips-tools time

echo "building pixmorph-convert (Release)" >&2
cmake -S . -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DPTGX_BUILD_GUI=OFF -DPTGX_BUILD_TESTS=OFF >/dev/null
cmake --build "$work/build" --parallel 2 --target pixmorph-convert >/dev/null
ours=$work/build/src/engine/pixmorph-convert

ensure_corpus "$corpus"
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT
unset VIPS_CONCURRENCY # libvips on every core, as it runs by default

load() { echo "load: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) on $(nproc) cores"; }
median() { sort -g | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }

# run_once NAME OUTPUT COMMAND...: runs it once, appends "seconds peak_kb" to $scratch/NAME.runs
# and keeps the output's size in $scratch/NAME.size; a failed run appends "fail".
run_once() {
  local name=$1 output=$2
  shift 2
  rm -f "$output"
  if /usr/bin/time -f "%e %M %U %S" -o "$scratch/time.txt" "$@" >/dev/null 2>"$scratch/$name.err" &&
      [ -s "$output" ]; then
    cat "$scratch/time.txt" >>"$scratch/$name.runs"
    stat -c %s "$output" >"$scratch/$name.size"
  else
    echo fail >>"$scratch/$name.runs"
  fi
  rm -f "$output"
}

# report NAME LABEL [REFERENCE]: median wall, size and peak of NAME's runs; with REFERENCE,
# the time and size as ratios to it.
report() {
  local name=$1 label=$2 ref=${3:-}
  if grep -q fail "$scratch/$name.runs"; then
    printf '  %-34s failed: %s\n' "$label" "$(tail -n 1 "$scratch/$name.err" | cut -c1-80)"
    return
  fi
  local wall peak size cpu
  wall=$(cut -d' ' -f1 "$scratch/$name.runs" | median)
  cpu=$(awk '{print $3 + $4}' "$scratch/$name.runs" | median)
  peak=$(cut -d' ' -f2 "$scratch/$name.runs" | sort -g | tail -n 1)
  size=$(cat "$scratch/$name.size")
  echo "$wall" >"$scratch/$name.median"
  if [ -n "$ref" ] && [ -f "$scratch/$ref.median" ]; then
    awk -v l="$label" -v w="$wall" -v c="$cpu" -v p="$peak" -v s="$size" -v rw="$(cat "$scratch/$ref.median")" \
        -v rs="$(cat "$scratch/$ref.size")" 'BEGIN {
      printf "  %-30s %8.2f s %5.2fx time %7.2f s cpu %9.1f MB %6.3fx size %7.1f MiB peak\n", l, w, w / rw, c, s / 1e6, s / rs, p / 1024 }'
  else
    awk -v l="$label" -v w="$wall" -v c="$cpu" -v p="$peak" -v s="$size" 'BEGIN {
      printf "  %-30s %8.2f s             %7.2f s cpu %9.1f MB              %7.1f MiB peak\n", l, w, c, s / 1e6, p / 1024 }'
  fi
}

if [[ " $parts " == *" 1 "* ]]; then
  photo=$corpus/large/large.jpg
  echo "Part 1: $(identify -format '%wx%h' "$photo") JPG->PNG, median of $runs runs; $(load)"
  for ((r = 0; r < runs; r++)); do
    run_once one "$scratch/out.png" "$ours" --threads 1 "$photo" "$scratch/out.png"
    run_once two "$scratch/out.png" "$ours" --threads 2 "$photo" "$scratch/out.png"
    run_once vips "$scratch/out.png" vips copy "$photo" "$scratch/out.png"
    run_once vips_filtered "$scratch/out.png" vips copy "$photo" "$scratch/out.png[filter=all]"
  done
  report one "ours, 1 thread"
  report two "ours, 2 threads" one
  report vips "vips (default)" one
  report vips_filtered "vips (filter=all)" one
  echo "  after: $(load)"
fi

if [[ " $parts " == *" 2 "* ]]; then
  echo "Part 2: making a 32768 x 32768 photo from tiles of the corpus photo ($(load))"
  gp=$scratch/gp
  vips crop "$corpus/large/large.jpg" "$scratch/tile.v" 0 0 8192 4096
  vips replicate "$scratch/tile.v" "$gp.jpg[Q=85]" 4 8
  rm -f "$scratch/tile.v"
  "$ours" --threads 2 "$gp.jpg" "$gp.bmp" >/dev/null
  "$ours" --threads 2 "$gp.jpg" "$gp.png" >/dev/null
  ls -l "$gp".* | awk '{printf "  %s %.1f MB\n", $NF, $5 / 1e6}'
  echo "Part 2: ours on 2 threads against vips on its own, median of $gp_runs runs; $(load)"
  for task in "BMP->JPG@80 bmp jpg [Q=80] 80" "JPG->BMP jpg bmp - -" "JPG->PNG jpg png - -" \
      "PNG->JPG@80 png jpg [Q=80] 80"; do
    read -r label in out vips_options q <<<"$task"
    [ "$vips_options" = - ] && vips_options=""
    [ "$q" = - ] && q=""
    out_file=$scratch/out.$out
    rm -f "$scratch"/gp_*.runs
    for ((r = 0; r < gp_runs; r++)); do
      run_once gp_ours "$out_file" "$ours" --threads 2 "$gp.$in" "$out_file" $q
      run_once gp_vips "$out_file" vips copy "$gp.$in" "$out_file$vips_options"
      if [ "$out" = png ]; then
        run_once gp_vips_filtered "$out_file" vips copy "$gp.$in" "$out_file[filter=all]"
      fi
    done
    echo " $label"
    report gp_ours "ours, 2 threads"
    report gp_vips "vips (default)" gp_ours
    if [ "$out" = png ]; then report gp_vips_filtered "vips (filter=all)" gp_ours; fi
  done
  echo "  after: $(load)"
fi
