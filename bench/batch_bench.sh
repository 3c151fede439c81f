#!/usr/bin/env bash
# Whole-folder conversion speed: `pantoglyph-cli batch` against ImageMagick (mogrify),
# GraphicsMagick (gm mogrify), libvips (a loop of vips copy) and Pillow (one python3
# process) on the photo corpus, the engine benchmark's six tasks, in one run.
#   one thread: the peers with MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1 VIPS_CONCURRENCY=1
#               against our --jobs 1;
#   defaults:   the peers as they come against our default --jobs (one per core).
# Prints per task and mode the median wall time of RUNS runs and each peer's time as a
# ratio to ours (above 1: we are faster), the median CPU time (user + system, which a busy
# machine disturbs less than the wall time) and its ratio, then our default jobs against
# our --jobs 1.
#
#   bench/batch_bench.sh [RUNS]        (default 5)
# BENCH_DIR overrides the work folder (build-bench); PTGX_CORPUS names a corpus built before.
# BENCH_TASKS (e.g. "JPG->PNG BMP->JPG@80") and BENCH_TOOLS (e.g. "ours magick") pick a
# subset when the machine is busy; "ours" is always measured.
# Last, a folder of 10,000 JPGs of 64x64 (where the cost of a file beside its conversion
# shows) to BMP and to PNG: our --jobs 2 against --jobs 1 (target: at least 1.5).
#
# Installs the peers with apt-get when they are missing (needs root or sudo).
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
scratch=$work/batch-out
python=/usr/bin/python3  # Debian's Python, where python3-pil lives

peers=(imagemagick graphicsmagick libvips-tools python3-pil time)
install_missing_packages "${peers[@]}"

# PTGX_CLI names a pantoglyph-cli built before (e.g. of an older commit).
cli=${PTGX_CLI:-$work/build-cli/src/cli/pantoglyph-cli}
if [ -z "${PTGX_CLI:-}" ]; then
  echo "building pantoglyph-cli (Release)" >&2
  cmake -S . -B "$work/build-cli" -DCMAKE_BUILD_TYPE=Release -DPTGX_BUILD_TESTS=OFF >/dev/null
  cmake --build "$work/build-cli" --parallel 2 --target pantoglyph-cli >/dev/null
fi

ensure_corpus "$corpus"

# convert_folder TOOL JOBS SRC_DIR IN_EXT OUT_EXT QUALITY OUT_DIR
convert_folder() {
  local tool=$1 jobs=$2 src=$3 in=$4 out_ext=$5 q=$6 out=$7 f
  case $tool in
    ours)
      "$cli" batch --input "$src" --output "$out" --from "$in" --to "$out_ext" \
        ${q:+--quality "$q"} --overwrite yes ${jobs:+--jobs "$jobs"} >/dev/null ;;
    *)
      convert_folder_with_peer "$tool" "$src" "$in" "$out_ext" "$q" "$out" ;;
  esac
}

# measure MODE TOOL SRC IN OUT_EXT Q -> "wall_seconds cpu_seconds", or "fail"
measure() {
  local mode=$1 tool=$2 out=$scratch/$2 jobs=""
  rm -rf "$out"; mkdir -p "$out"
  export -f convert_folder convert_folder_with_peer
  export cli python
  local env_args=()
  if [ "$mode" = one ]; then
    env_args=(MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1 OMP_THREAD_LIMIT=1 VIPS_CONCURRENCY=1)
    jobs=1
  fi
  if ! env "${env_args[@]}" /usr/bin/time -f "%e %U %S" -o "$work/time.txt" \
      bash -c 'convert_folder "$@"' _ "$tool" "$jobs" "$3" "$4" "$5" "$6" "$out" >/dev/null 2>"$work/err.txt"; then
    echo fail; return
  fi
  [ "$(find "$out" -type f | wc -l)" -gt 0 ] || { echo fail; return; }
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/time.txt"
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
tools=(ours magick gm vips pillow)
if [ -n "${BENCH_TOOLS:-}" ]; then
  tools=(ours); for t in $BENCH_TOOLS; do [ "$t" = ours ] || tools+=("$t"); done
fi
if [ -n "${BENCH_TASKS:-}" ]; then
  chosen=()
  for task in "${tasks[@]}"; do
    read -r label _ <<<"$task"
    case " $BENCH_TASKS " in *" $label "*) chosen+=("$task") ;; esac
  done
  tasks=("${chosen[@]}")
fi
cores=$(nproc)

echo "corpus: $(grep -c '^jpg/' "$corpus/MANIFEST.txt") photos per format; $cores cores; median of $runs runs;" \
  "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-12s %-8s %-7s %9s %10s %8s %9s\n' task mode tool "wall s" "time/ours" "cpu s" "cpu/ours"
declare -A ours_one ours_default
for task in "${tasks[@]}"; do
  read -r label in out_ext q <<<"$task"
  [ "$q" = - ] && q=""
  for mode in one default; do
    declare -A wall=() cpu=()
    for tool in "${tools[@]}"; do
      times=(); cpus=()
      for ((r = 0; r < runs; r++)); do
        result=$(measure "$mode" "$tool" "$corpus/$in" "$in" "$out_ext" "$q")
        [ "$result" = fail ] && { times=(); break; }
        read -r secs cpu_secs <<<"$result"
        times+=("$secs"); cpus+=("$cpu_secs")
      done
      if [ ${#times[@]} -eq 0 ]; then wall[$tool]=fail
      else
        wall[$tool]=$(printf '%s\n' "${times[@]}" | median)
        cpu[$tool]=$(printf '%s\n' "${cpus[@]}" | median)
      fi
    done
    for tool in "${tools[@]}"; do
      if [ "${wall[$tool]}" = fail ] || [ "${wall[ours]}" = fail ]; then
        printf '%-12s %-8s %-7s %9s\n' "$label" "$mode" "$tool" failed
        continue
      fi
      awk -v l="$label" -v m="$mode" -v t="$tool" -v w="${wall[$tool]}" -v wo="${wall[ours]}" \
          -v c="${cpu[$tool]}" -v co="${cpu[ours]}" \
        'BEGIN { printf "%-12s %-8s %-7s %9.2f %10.2f %8.2f %9.2f\n", l, m, t, w, w / wo, c, (co > 0 ? c / co : 0) }'
    done
    if [ "$mode" = one ]; then ours_one[$label]=${wall[ours]}; else ours_default[$label]=${wall[ours]}; fi
    unset wall cpu
  done
done

echo
echo "our default jobs ($cores) against --jobs 1 (target on 2 cores: at least 1.7):"
for task in "${tasks[@]}"; do
  read -r label _ <<<"$task"
  awk -v l="$label" -v a="${ours_one[$label]}" -v b="${ours_default[$label]}" \
    'BEGIN { if (a == "fail" || b == "fail") printf "  %-12s failed\n", l;
             else printf "  %-12s %6.2f s -> %6.2f s  speed-up %.2f\n", l, a, b, a / b }'
done

echo
echo "10,000 small JPGs (64x64): --jobs 2 against --jobs 1 (target: at least 1.5)."
# The wall-time ratio holds only on an otherwise idle machine: with the scheduler's
# autogroups, a busy machine gives the whole run one share, however many threads it has.
# So the CPU time (user + system) and the voluntary context switches (the thread hand-offs)
# are printed too; they tell whether a second thread adds work.
make_small_jpgs "$work/small10000" 10000 "$cli"
printf '  %-9s %5s %8s %8s %10s\n' task jobs "wall s" "cpu s" switches
for to in bmp png; do
  declare -A small=()
  for jobs in 1 2; do
    times=(); cpus=(); switches=()
    for ((r = 0; r < runs; r++)); do
      rm -rf "$scratch/small"; mkdir -p "$scratch/small"
      /usr/bin/time -f "%e %U %S %w" -o "$work/time.txt" "$cli" batch --input "$work/small10000/jpg" \
        --output "$scratch/small" --from jpg --to "$to" --overwrite yes --jobs "$jobs" >/dev/null 2>&1
      read -r secs user sys voluntary <"$work/time.txt"
      times+=("$secs"); cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')")
      switches+=("$voluntary")
    done
    small[$jobs]=$(printf '%s\n' "${times[@]}" | median)
    printf '  JPG->%-4s %5s %8.2f %8.2f %10.0f\n' "${to^^}" "$jobs" "${small[$jobs]}" \
      "$(printf '%s\n' "${cpus[@]}" | median)" "$(printf '%s\n' "${switches[@]}" | median)"
  done
  awk -v t="$to" -v a="${small[1]}" -v b="${small[2]}" \
    'BEGIN { printf "  JPG->%s  %6.2f s -> %6.2f s  speed-up %.2f\n", toupper(t), a, b, a / b }'
  unset small
done
rm -rf "$scratch"
