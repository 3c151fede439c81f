#!/usr/bin/env bash
# Hardening of the conversion engine, run by scripts/test.sh after the ordinary tests:
#   1. the engine tests built with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan);
#   2. the fuzz targets built with clang and libFuzzer (build-fuzz), one short run per input
#      format, seeded with the test images of that format (BMP: the generated samples) and
#      the regression files.
# FUZZ_SECONDS sets the run per format (default 60); PTGX_TESTDATA_DIR the test images when
# they are not in ../shared/testdata. A fuzzer's findings are left in build-fuzz/findings/FORMAT.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -f src/engine/CMakeLists.txt ]; then
  echo "test-hardening: no engine in this checkout yet, nothing to harden"
  exit 0
fi

jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-60}
testdata=${PTGX_TESTDATA_DIR:-$(cd .. && pwd)/shared/testdata}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

echo "== engine tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPTGX_SANITIZE=ON \
  -DPTGX_BUILD_GUI=ON -DPTGX_BUILD_TESTS=ON -DPTGX_TESTDATA_DIR="$testdata" >/dev/null
cmake --build build-asan --parallel "$jobs" --target engine_tests
build-asan/tests/engine/engine_tests --gtest_brief=1

echo "== fuzzing the engine, ${fuzz_seconds} s per input format"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPTGX_FUZZ=ON -DPTGX_BUILD_GUI=OFF -DPTGX_BUILD_TESTS=ON -DPTGX_TESTDATA_DIR="$testdata" >/dev/null
cmake --build build-fuzz --parallel "$jobs" \
  --target fuzz_convert_bmp fuzz_convert_png fuzz_convert_jpg fuzz_convert_gif bmp-samples

seeds=build-fuzz/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{bmp,png,jpg,gif}
build-fuzz/tests/engine/bmp-samples "$seeds/bmp" >/dev/null
for format in png jpg gif; do
  while IFS= read -r -d '' file; do
    relative=${file#"$testdata"/}
    cp "$file" "$seeds/$format/${relative//\//_}"
  done < <(find "$testdata" -type f -iname "*.$format" -print0)
done
if [ -d tests/engine/regressions ]; then
  for format in bmp png jpg gif; do
    find tests/engine/regressions -type f -iname "*.$format" -exec cp {} "$seeds/$format/" \;
  done
fi

# A few kilobytes of JPEG may declare a picture of hundreds of megapixels that libjpeg
# fills in for seconds (longer under the sanitizers); only a unit stuck for two minutes
# counts as a hang.
failed=0
for format in bmp png jpg gif; do
  corpus=build-fuzz/corpus/$format
  findings=build-fuzz/findings/$format
  mkdir -p "$corpus" "$findings"
  echo "-- $format: $(ls "$seeds/$format" | wc -l) seeds"
  if ! build-fuzz/tests/engine/fuzz/fuzz_convert_$format "$corpus" "$seeds/$format" \
      -max_total_time="$fuzz_seconds" -timeout=120 -rss_limit_mb=3072 \
      -artifact_prefix="$findings/" -print_final_stats=1 2>"build-fuzz/fuzz-$format.log"; then
    echo "fuzz_convert_$format found a fault; the input is in $findings:" >&2
    tail -n 60 "build-fuzz/fuzz-$format.log" >&2
    failed=1
  else
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "build-fuzz/fuzz-$format.log" | tr '\n' ' '
    echo
  fi
done
exit $failed
