#!/bin/bash
# Folder and file names given as arguments reach the run as the bytes they are, also when
# they are no UTF-8: batch, list, single and the viewer page in such a folder.
#   byte_arguments_test.sh PANTOGLYPH_CLI WORK_DIR
set -u
cli=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

input=$'in\xff'
mkdir "$input" out
# A 2x1 BMP.
printf 'BM\x3e\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x08\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0\x10\x20\x30\x40\x50\x60\0\0' \
    >"$input/"$'p\xfe.bmp'

"$cli" batch --input "$input" --output out --from BMP --to PNG --view >report.txt 2>err.txt ||
    fail "batch: $(cat err.txt)"
[ -f out/$'p\xfe.png' ] || fail "batch wrote no p\\xFE.png: $(ls out | od -c | head -3)"
[ -f "$input/viewer01.htm" ] || fail "no viewer page in the input folder: $(cat err.txt)"
grep -q 'Viewer file: .*/in\\xFF/viewer01.htm' report.txt || fail "viewer line: $(cat report.txt)"

"$cli" list "$input" >list.txt 2>err.txt || fail "list: $(cat err.txt)"
grep -q 'Number of files in the input folder: 2' list.txt || fail "list: $(cat list.txt)"

"$cli" single "$input/"$'p\xfe.bmp' --to JPG --quality 80 >single.txt 2>err.txt || fail "single: $(cat err.txt)"
[ -f "$input/"$'p\xfe.jpg' ] || fail "single wrote no p\\xFE.jpg beside its input"

# A folder that is not there is named with its bytes shown, never taken for another.
"$cli" batch --input $'in\xfe' --output out --from BMP --to PNG >report.txt 2>err.txt &&
    fail "a missing folder was accepted"
grep -q 'not found' err.txt || fail "missing folder message: $(cat err.txt)"
"$cli" single $'gone\xfe.bmp' --to JPG >single.txt 2>err.txt && fail "a missing file was accepted"
grep -q 'no such file: .*/gone\\xFE.bmp' err.txt || fail "missing file message: $(cat err.txt)"
echo ok
