#!/usr/bin/env bash
# The cost of one more file beside the conversion itself: minor page faults, kernel time
# and thread starts per file, for a folder of 1,000 JPGs of 320x240 converted to BMP and
# to PNG by `pantoglyph-cli batch --jobs 1` (and --jobs 2 for the thread starts). Medians
# of RUNS runs. The folder is made with ImageMagick in a temporary folder.
#
#   bench/per_file_cost.sh [CLI] [RUNS]    (default build/src/cli/pantoglyph-cli, 5)
# PIXMORPH_LIBRARY_DIR runs the CLI against another libpixmorph.so (an earlier engine).
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${1:-build/src/cli/pantoglyph-cli}
runs=${2:-5}
files=1000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "${PIXMORPH_LIBRARY_DIR:-}" ]; then export LD_LIBRARY_PATH=$PIXMORPH_LIBRARY_DIR; fi

mkdir -p "$work/in"
convert -size 320x240 plasma:fractal -seed 7 -quality 85 "$work/seed.jpg"
for i in $(seq -w 1 "$files"); do
  # Every file a little different, so nothing is cached by content.
  convert "$work/seed.jpg" -roll "+$((10#$i % 320))+$((10#$i % 240))" -quality 85 "$work/in/photo$i.jpg"
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-6s %-5s %14s %12s %12s %14s\n' to jobs faults/file kernel_ms wall_ms threads/file
for target in BMP PNG; do
  for jobs in 1 2; do
    faults=() kernel=() wall=() threads=()
    for _ in $(seq "$runs"); do
      rm -rf "$work/out" && mkdir -p "$work/out"
      /usr/bin/time -f '%R %S %e' -o "$work/time" "$cli" batch --input "$work/in" --output "$work/out" \
        --from JPG --to "$target" --overwrite yes --no-view --jobs "$jobs" >/dev/null 2>&1 || true
      read -r f s e <"$work/time"
      faults+=("$f") kernel+=("$s") wall+=("$e")
      rm -rf "$work/out" && mkdir -p "$work/out"
      strace -f -qq -e trace=clone,clone3 -o "$work/strace" "$cli" batch --input "$work/in" \
        --output "$work/out" --from JPG --to "$target" --overwrite yes --no-view --jobs "$jobs" >/dev/null 2>&1 || true
      threads+=("$(grep -cE 'clone3?\(' "$work/strace" || true)")
    done
    f=$(printf '%s\n' "${faults[@]}" | median)
    s=$(printf '%s\n' "${kernel[@]}" | median)
    e=$(printf '%s\n' "${wall[@]}" | median)
    t=$(printf '%s\n' "${threads[@]}" | median)
    awk -v to="$target" -v j="$jobs" -v f="$f" -v s="$s" -v e="$e" -v t="$t" -v n="$files" \
      'BEGIN { printf "%-6s %-5s %14.1f %12.0f %12.0f %14.3f\n", to, j, f / n, s * 1000, e * 1000, t / n }'
  done
done
