#!/usr/bin/env bash
# Pictures of the windows as Debian's default fonts draw them, for checking by eye that
# no caption is clipped: the main window (small, large, with JPG chosen, converting),
# the help window, the two dialogs and the program-text failure box, plus the whole virtual screen with
# the program as started by a user. Usage: bash scripts/screenshot.sh [OUTPUT_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPTGX_BUILD_TESTS=ON >/dev/null
cmake --build build --parallel 2 --target pantoglyph pantoglyph_screenshots

export QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/app/pantoglyph_screenshots "$out"
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  build/src/app/pantoglyph & pid=$!
  sleep 3
  import -window root "$0/screen-started.png"
  kill "$pid"' "$out"
echo "Pictures in $out"
