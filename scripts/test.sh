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
ctest --test-dir build --output-on-failure --parallel "$jobs"

if [ -f scripts/test-hardening.sh ]; then
  bash scripts/test-hardening.sh
fi
