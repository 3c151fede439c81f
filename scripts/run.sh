#!/usr/bin/env bash
# Installs what is missing, builds Pantoglyph in Release and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPTGX_BUILD_TESTS=OFF >/dev/null
cmake --build build --parallel "$(nproc)" --target pantoglyph
exec build/src/app/pantoglyph "$@"
