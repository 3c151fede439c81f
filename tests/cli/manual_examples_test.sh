#!/usr/bin/env bash
# Runs every example of the command-line manual pages (pantoglyph-cli(1), pixmorph-convert(1))
# as a user would type it: each example block of a page (.EX/.EE or .nf/.fi) is one shell
# script, run with the programs on PATH in a fresh home and working folder that hold the
# files the examples name. Each must end with status 0. The window's examples are run by
# window_input_tests (StartArguments.TheManualsExamplesOpenWhatTheySay).
#   manual_examples_test.sh MAN_DIR BIN_DIR... -- TESTDATA_DIR WORK_DIR
set -u
man_dir=$1
shift
path_dirs=""
while [ "$1" != "--" ]; do
  path_dirs="$path_dirs:$(cd "$1" && pwd)"
  shift
done
shift
testdata=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
failures=0

# The example blocks of a page, one per record, NUL-separated: roff's \- and \e read as the
# shell's - and \, so a line ending in \e goes on in the next one.
examples() {
  awk '
    /^\.(EX|nf)$/ { inside = 1; block = ""; next }
    /^\.(EE|fi)$/ { if (inside) printf "%s%c", block, 0; inside = 0; next }
    inside { gsub(/\\-/, "-"); gsub(/\\e/, "\\"); block = block $0 "\n" }
  ' "$1"
}

# What the examples name, in a home folder and a working folder of their own.
make_fixtures() {
  local home=$1 cwd=$2 n
  mkdir -p "$home/scans" "$home/Pictures" "$home/Downloads" "$home/archive/2019/may" "$cwd/photos" \
    "$cwd/in" "$cwd/out"
  local png=$testdata/png/pngsuite/basn2c08.png jpg=$testdata/jpg/libjpeg-turbo/testimgint.jpg
  pixmorph-convert "$png" "$home/scans/scan1.bmp" >/dev/null &&
    pixmorph-convert "$png" "$home/scans/scan2.bmp" >/dev/null &&
    pixmorph-convert "$png" "$cwd/scan.bmp" >/dev/null &&
    pixmorph-convert "$png" "$cwd/in/one.png" >/dev/null || return 1
  cp "$png" "$cwd/photo.png"
  cp "$jpg" "$cwd/photos/a.jpg"
  cp "$jpg" "$cwd/photos/b.jpg"
  cp "$jpg" "$cwd/panorama.jpg"
  cp "$jpg" "$home/Pictures/holiday.jpg"
  for n in 1 2 3 4 5 6; do cp "$jpg" "$home/archive/2019/may/p$n.jpg"; done
  cp "$testdata/gif/gif-test-suite/animated_loop.gif" "$home/Downloads/loop.gif"
  cp "$testdata/heic/libheif/data/rainbow-451x461.heic" "$cwd/photo.heic"
}

export PATH="${path_dirs#:}:$PATH"
for page in pantoglyph-cli.1 pixmorph-convert.1; do
  n=0
  while IFS= read -r -d '' example; do
    n=$((n + 1))
    run=$work/${page%.1}-$n
    mkdir -p "$run/home" "$run/cwd"
    make_fixtures "$run/home" "$run/cwd" || { echo "FAIL: fixtures for $page example $n" >&2; exit 1; }
    echo "== $page, example $n:"
    printf '%s' "$example" | sed 's/^/   $ /'
    (cd "$run/cwd" && HOME=$run/home bash -e -c "$example" </dev/null >"$run/out.txt" 2>"$run/err.txt")
    status=$?
    sed 's/^/   | /' "$run/out.txt" "$run/err.txt" | head -n 12
    if [ $status -ne 0 ]; then
      echo "FAIL: $page example $n ended with status $status" >&2
      failures=$((failures + 1))
    fi
  done < <(examples "$man_dir/$page")
  [ $n -gt 0 ] || { echo "FAIL: no examples found in $page" >&2; failures=$((failures + 1)); }
done
[ $failures -eq 0 ] || { echo "$failures example(s) failed" >&2; exit 1; }
echo "every example ran"
