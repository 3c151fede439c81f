#!/usr/bin/env bash
# Peak memory and time of converting the generated hostile images (tests/engine/
# hostile_samples: small files that declare huge pictures, thousands of scans, an
# interlaced image to be turned) to BMP, one pixmorph-convert process each, and of
# four of the worst converted at once on four threads (the engine test that does so).
#
#   bench/hostile_inputs.sh [BUILD_DIR]      (default build; needs hostile-samples,
#                                             pixmorph-convert and engine_tests built)
# PIXMORPH_LIBRARY_DIR runs the same programs against another libpixmorph.so (to
# compare with an earlier engine).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "${PIXMORPH_LIBRARY_DIR:-}" ]; then export LD_LIBRARY_PATH=$PIXMORPH_LIBRARY_DIR; fi

"$build/tests/engine/hostile-samples" "$work/in" >/dev/null
mkdir -p "$work/out"
printf '%-45s %10s %9s  %s\n' sample peak_MiB seconds message
for input in "$work"/in/*; do
  name=$(basename "$input")
  /usr/bin/time -v -o "$work/time" "$build/src/engine/pixmorph-convert" "$input" "$work/out/out.bmp" \
    >"$work/message" 2>&1 || true
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time")
  seconds=$(awk -v t="$wall" 'BEGIN { n = split(t, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i]; print s }')
  printf '%-45s %10.0f %9.2f  %s\n' "$name" "$((rss / 1024))" "$seconds" "$(head -n 1 "$work/message")"
  rm -f "$work/out/out.bmp"
done

echo "four of the worst at once (engine test, four threads):"
/usr/bin/time -v -o "$work/time" env QT_QPA_PLATFORM=offscreen "$build/tests/engine/engine_tests" \
  --gtest_filter='HostileInput.FourAtOnceEndAsAlone' --gtest_brief=1 >"$work/message" 2>&1 || true
rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time")
printf '  peak %d MiB, %s wall; %s\n' "$((rss / 1024))" "$wall" "$(grep -cE '^\[  FAILED' "$work/message" || true) failed"
