#!/usr/bin/env bash
# pixmorph-convert's command line: --help and --version answer with status 0, the JPG
# quality takes the program's range (10 to 100) and default (80), and a wrong command
# line is refused with status 1 and a message naming the tool.
#   pixmorph_convert_command_test.sh PIXMORPH_CONVERT VERSION
set -uo pipefail
tool=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A 2x2 24-bit BMP: file header, info header, two rows of two pixels padded to 8 bytes.
input=$work/small.bmp
printf 'BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0' >"$input"
printf '\0\0\0\0\x10\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0' >>"$input"
printf '\xff\0\0\0\xff\0\0\0\0\0\xff\xff\xff\xff\0\0' >>"$input"
failures=0
check() { # check WHAT EXPECTED_STATUS EXPECTED_TEXT_IN_OUTPUT ARGS...
  local what=$1 status=$2 text=$3; shift 3
  local out rc
  out=$("$tool" "$@" 2>&1); rc=$?
  if [ "$rc" != "$status" ] || [[ "$out" != *"$text"* ]]; then
    echo "FAIL $what: status $rc (expected $status), output: $out" >&2
    failures=$((failures + 1))
  fi
}
check "--help" 0 "from 10 to 100 (default 80)" --help
check "-h" 0 "usage: pixmorph-convert [--threads N] INPUT OUTPUT [QUALITY]" -h
check "--version" 0 "pixmorph-convert (Pantoglyph) $version" --version
check "-V" 0 "$version" -V
check "quality below the range" 1 "pixmorph-convert: QUALITY must be a whole number from 10 to 100" \
  "$input" "$work/a.jpg" 9
check "quality above the range" 1 "from 10 to 100" "$input" "$work/a.jpg" 101
check "an empty quality" 1 "from 10 to 100" "$input" "$work/a.jpg" ""
check "no output" 1 "pixmorph-convert: expected [--threads N] INPUT OUTPUT [QUALITY]" "$input"
check "the lowest quality" 0 "No Error" "$input" "$work/low.jpg" 10
check "the default quality" 0 "No Error" "$input" "$work/default.jpg"
check "quality 80 given" 0 "No Error" "$input" "$work/q80.jpg" 80
if ! cmp -s "$work/default.jpg" "$work/q80.jpg"; then
  echo "FAIL the default quality is not 80" >&2
  failures=$((failures + 1))
fi
[ "$failures" = 0 ] && echo "all pixmorph-convert command-line checks passed"
exit $(( failures > 0 ))
