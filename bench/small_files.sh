# Sourced by the benchmarks: a folder of many small JPGs, the case where the cost of a
# file beside its conversion shows.
#   make_small_jpgs DIR COUNT CLI
# Writes COUNT 64x64 JPGs (sixteen different pictures, copied round) to DIR/jpg with
# pantoglyph-cli CLI, once: a folder that already holds COUNT files is kept.
make_small_jpgs() {
  local dir=$1 count=$2 cli=$3 seeds=$1/seeds
  if [ -d "$dir/jpg" ] && [ "$(find "$dir/jpg" -name '*.jpg' | wc -l)" -eq "$count" ]; then
    return 0
  fi
  echo "writing $count small JPGs to $dir/jpg" >&2
  rm -rf "$dir/jpg" "$seeds"
  mkdir -p "$dir/jpg" "$seeds/bmp" "$seeds/jpg"
  python3 - "$seeds/bmp" <<'PY'
import math, struct, sys
out = sys.argv[1]
w = h = 64
for k in range(16):
    rows = []
    for y in range(h - 1, -1, -1):            # bottom-up rows
        row = bytearray()
        for x in range(w):
            r = (x * 4 + k * 13) & 255
            g = (y * 4 + k * 29) & 255
            b = int(128 + 127 * math.sin((x + y + k) / 5.0)) & 255
            row += bytes((b, g, r))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(f"{out}/seed{k:02d}.bmp", "wb") as f:
        f.write(header + info + pixels)
PY
  "$cli" batch --input "$seeds/bmp" --output "$seeds/jpg" --from bmp --to jpg --quality 85 \
    --overwrite yes --jobs 1 >/dev/null 2>&1
  python3 - "$seeds/jpg" "$dir/jpg" "$count" <<'PY'
import sys
seeds, out, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = [open(f"{seeds}/seed{k:02d}.jpg", "rb").read() for k in range(16)]
for i in range(count):
    with open(f"{out}/small{i:05d}.jpg", "wb") as f:
        f.write(data[i % 16])
PY
  rm -rf "$seeds"
}
