#!/usr/bin/env bash
# Hardening of the conversion engine, run by scripts/test.sh after the ordinary tests:
#   1. the engine tests built with AddressSanitizer and UndefinedBehaviorSanitizer (the
#      `sanitize` preset, build-asan);
#   2. the fuzz targets built with clang and libFuzzer (the `fuzz` preset, build-fuzz):
#      their short ctest runs over the seed corpus kept in tests/engine/fuzz/corpus, then
#      one fuzzing run per input format seeded with that corpus and the regression files.
# FUZZ_SECONDS sets the run per format (default 60); PTGX_TESTDATA_DIR the test images when
# they are not in ../shared/testdata. A fuzzer's findings are left in build-fuzz/findings/FORMAT.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-60}
testdata=${PTGX_TESTDATA_DIR:-$(cd .. && pwd)/shared/testdata}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

echo "== engine tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize -DPTGX_BUILD_GUI=ON -DPTGX_TESTDATA_DIR="$testdata" >/dev/null
cmake --build --preset sanitize --parallel "$jobs" --target engine_tests engine_internal_test
build-asan/tests/engine/engine_tests --gtest_brief=1
build-asan/tests/engine_internal/engine_internal_test --gtest_brief=1

echo "== fuzz targets over their seed corpus"
cmake --preset fuzz -DPTGX_TESTDATA_DIR="$testdata" >/dev/null
cmake --build --preset fuzz --parallel "$jobs" \
  --target fuzz_convert_bmp fuzz_convert_png fuzz_convert_jpg fuzz_convert_gif
# The targets of the newer formats (webp, tiff, avif, heic) are built and run by hand for
# now: their short runs join these once each has been fuzzed past its first findings.
ctest --preset fuzz -R '^fuzz\.(bmp|png|jpg|gif)$' --parallel "$jobs"

echo "== fuzzing the engine, ${fuzz_seconds} s per input format"
failed=0
for format in bmp png jpg gif; do
  corpus=build-fuzz/corpus/$format
  findings=build-fuzz/findings/$format
  mkdir -p "$corpus" "$findings"
  # libFuzzer takes corpus folders, not files: the kept corpus and the regression files of
  # this format are gathered into one seed folder.
  seeds=build-fuzz/seeds/$format
  rm -rf "$seeds"
  mkdir -p "$seeds"
  cp tests/engine/fuzz/corpus/$format/* "$seeds/"
  find tests/engine/regressions -type f -iname "*.$format" -exec cp {} "$seeds/" \;
  echo "-- $format: $(find "$seeds" -type f | wc -l) seeds"
  if ! build-fuzz/tests/engine/fuzz/fuzz_convert_$format "$corpus" "$seeds" \
      -max_total_time="$fuzz_seconds" -timeout=30 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/" -print_final_stats=1 2>"build-fuzz/fuzz-$format.log"; then
    echo "fuzz_convert_$format found a fault; the input is in $findings:" >&2
    tail -n 60 "build-fuzz/fuzz-$format.log" >&2
    failed=1
  else
    grep -E '^stat::number_of_executed_units|^stat::average_exec_per_sec|^stat::peak_rss_mb' \
      "build-fuzz/fuzz-$format.log" | tr '\n' ' '
    echo
  fi
done
exit $failed
