# Sourced by the benchmarks: installing the peers, building the corpus, and how each peer
# tool converts a whole folder, one process for the folder (vips: one per file, it has no batch mode).
#   convert_folder_with_peer TOOL SRC_DIR IN_EXT OUT_EXT QUALITY OUT_DIR
# TOOL is magick, gm, vips or pillow; QUALITY may be empty; $python names the Python
# that has Pillow.
convert_folder_with_peer() {
  local tool=$1 src=$2 in=$3 out_ext=$4 q=$5 out=$6 f
  case $tool in
    magick)
      mogrify -path "$out" -format "$out_ext" ${q:+-quality "$q"} "$src"/*."$in" ;;
    gm)
      # GraphicsMagick keeps the input's path below the output folder: give bare names.
      (cd "$src" && gm mogrify -output-directory "$out" -format "$out_ext" ${q:+-quality "$q"} ./*."$in") ;;
    vips)
      for f in "$src"/*."$in"; do
        vips copy "$f" "$out/$(basename "${f%.*}").$out_ext${q:+[Q=$q]}"
      done ;;
    pillow)
      "$python" - "$src" "$in" "$out" "$out_ext" "${q:-}" <<'PY'
import os, sys
from PIL import Image
src, ext, out, out_ext, q = sys.argv[1:6]
for name in sorted(os.listdir(src)):
    if not name.endswith("." + ext):
        continue
    with Image.open(os.path.join(src, name)) as im:
        target = os.path.join(out, os.path.splitext(name)[0] + "." + out_ext)
        if out_ext == "jpg":
            im = im.convert("L" if im.mode in ("L", "LA") else "RGB")
            im.save(target, quality=int(q))
        else:
            im.save(target)
PY
      ;;
    *)
      echo "unknown tool $tool" >&2; return 2 ;;
  esac
}

# install_missing_packages PKG...: apt-get installs those of the Debian packages not yet there.
install_missing_packages() {
  local p missing=() sudo=""
  for p in "$@"; do
    [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" = "install ok installed" ] || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# ensure_corpus DIR: builds the photo corpus there with ../shared/make_corpus.sh unless it is built.
ensure_corpus() {
  if [ ! -f "$1/MANIFEST.txt" ]; then
    echo "building the corpus in $1" >&2
    bash ../shared/make_corpus.sh "$1" >&2
  fi
}
