#!/usr/bin/env bash
# Installs what building and running need, builds Pantoglyph in Release and starts it.
# Arguments go to the program (a file to convert, or the input and output folders), read
# from the folder the script was started in.
set -euo pipefail
start=$PWD
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPTGX_BUILD_TESTS=OFF >/dev/null
cmake --build build --parallel "$(nproc)" --target pantoglyph
program=$PWD/build/src/app/pantoglyph
cd "$start"
exec "$program" "$@"
