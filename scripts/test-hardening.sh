#!/usr/bin/env bash
# Hardening of the conversion engine, run by scripts/test.sh after the ordinary tests:
#   1. the engine tests built with AddressSanitizer and UndefinedBehaviorSanitizer (the
#      `sanitize` preset, build-asan);
#   2. the fuzz targets built with clang and libFuzzer (the `fuzz` preset, build-fuzz):
#      their short ctest runs over the seed corpus (kept in tests/engine/fuzz/corpus for the
#      first four formats, the third-party test images for the newer ones), then one fuzzing
#      run per input format seeded with that corpus and the regression files.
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
formats=(bmp png jpg gif webp tiff avif heic)
cmake --build --preset fuzz --parallel "$jobs" --target "${formats[@]/#/fuzz_convert_}"
ctest --preset fuzz -L fuzz --parallel "$jobs"

echo "== fuzzing the engine, ${fuzz_seconds} s per input format"
failed=0
for format in "${formats[@]}"; do
  corpus=build-fuzz/corpus/$format
  findings=build-fuzz/findings/$format
  mkdir -p "$corpus" "$findings"
  # libFuzzer takes corpus folders, not files: the kept corpus and the regression files of
  # this format are gathered into one seed folder.
  seeds=build-fuzz/seeds/$format
  rm -rf "$seeds"
  mkdir -p "$seeds"
  if [ -d "tests/engine/fuzz/corpus/$format" ]; then
    cp "tests/engine/fuzz/corpus/$format"/* "$seeds/"
  else
    find "$testdata/$format" -type f ! -name SOURCES.md -exec cp --backup=numbered {} "$seeds/" \;
  fi
  find tests/engine/regressions -type f -iname "*.$format" -exec cp {} "$seeds/" \;
  echo "-- $format: $(find "$seeds" -type f | wc -l) seeds"
  if ! "build-fuzz/tests/engine/fuzz/fuzz_convert_$format" "$corpus" "$seeds" \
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
