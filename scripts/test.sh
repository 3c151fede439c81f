#!/usr/bin/env bash
# Installs what is missing (the test tools included), builds everything and runs the
# whole test suite:
#   1. the release preset and all its tests under ctest (widgets on the offscreen platform,
#      the Debian package built and checked);
#   2. the engine tests again under AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the engine's fuzz targets, a short run each, seeded with the test images.
# Ends with one line of counts, "tests: N passed, N failed", whatever the outcome, and a
# non-zero status when anything failed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake --preset release >/dev/null
cmake --build --preset release --parallel "$jobs"

status=0
ctest --preset release --parallel "$jobs" 2>&1 | tee build/ctest.log || status=$?

if [ $status -eq 0 ]; then
  bash scripts/test-hardening.sh || status=$?
else
  echo "test.sh: ctest failed; the sanitizer and fuzzing steps were not run" >&2
fi

total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' build/ctest.log | tail -n 1)
failed=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' build/ctest.log | tail -n 1)
echo "tests: $((${total:-0} - ${failed:-0})) passed, ${failed:-0} failed"
exit $status
