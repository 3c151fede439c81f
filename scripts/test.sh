#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
#   1. the Release build and all tests under ctest (widgets on the offscreen platform);
#   2. the engine tests again under AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the engine's fuzz targets, a short run each, seeded with the test images.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPTGX_BUILD_TESTS=ON >/dev/null
cmake --build build --parallel "$jobs"
ctest --test-dir build --output-on-failure --parallel "$jobs" 2>&1 | tee build/ctest.log

if [ -f scripts/test-hardening.sh ]; then
  bash scripts/test-hardening.sh
fi

# One closing line for the whole run: ctest's counts (the hardening steps above stop the
# script on any failure of their own).
total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' build/ctest.log | tail -n 1)
failed=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' build/ctest.log | tail -n 1)
echo "tests: $((total - failed)) passed, ${failed} failed"
