#!/usr/bin/env bash
# Builds the Debian packages of a build tree with cpack (pantoglyph, pantoglyph-cli,
# libpixmorph1, libpixmorph-dev), unpacks them and checks what a user gets: every file in its place and
# package under /usr, the library in the multiarch folder, dependencies from the linked
# libraries, hardening-check and lintian clean, the command line running from the
# unpacked tree, a valid desktop entry and AppStream metadata, and manual pages that render.
#   debian_package_test.sh BUILD_DIR WORK_DIR VERSION
set -euo pipefail
build=$1 work=$2 version=$3
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for package in pantoglyph pantoglyph-cli libpixmorph1 libpixmorph-dev; do
  [ -f "$work/out/${package}_${version}_$arch.deb" ] || fail "no package $package"
done
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 4 ] || { echo "expected four packages, got: ${debs[*]}" >&2; exit 1; }
deb=$work/out/pantoglyph_${version}_$arch.deb
cli_deb=$work/out/pantoglyph-cli_${version}_$arch.deb
library_deb=$work/out/libpixmorph1_${version}_$arch.deb
dev_deb=$work/out/libpixmorph-dev_${version}_$arch.deb

for d in "${debs[@]}"; do
  [ "$(dpkg-deb -f "$d" Version)" = "$version" ] || fail "version of $d"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6 "libpixmorph1 (= $version)" "pantoglyph-cli (= $version)"; do
  [[ $depends == *"$library"* ]] || fail "pantoglyph Depends lacks $library: $depends"
done
# The command line alone pulls in no window system: QtCore and the engine.
cli_depends=$(dpkg-deb -f "$cli_deb" Depends)
for library in libc6 libstdc++6 libqt6core6 "libpixmorph1 (= $version)"; do
  [[ $cli_depends == *"$library"* ]] || fail "pantoglyph-cli Depends lacks $library: $cli_depends"
done
for library in libqt6gui6 libqt6widgets6 libgl libx11 libwayland pantoglyph,; do
  [[ "$cli_depends," != *"$library"* ]] || fail "pantoglyph-cli depends on $library: $cli_depends"
done
library_depends=$(dpkg-deb -f "$library_deb" Depends)
for library in libc6 libjpeg62-turbo libspng0 libgif7 libdeflate0; do
  [[ $library_depends == *"$library"* ]] || fail "libpixmorph1 Depends lacks $library: $library_depends"
done
[[ $(dpkg-deb -f "$dev_deb" Depends) == *"libpixmorph1 (= $version)"* ]] || fail "libpixmorph-dev Depends"

root=$work/root
for d in "${debs[@]}"; do dpkg-deb -x "$d" "$root"; done
# Nothing outside /usr.
outside=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "files outside /usr: $outside"
# Each file in the package it belongs to.
in_package() { dpkg-deb -c "$1" | awk '{print $6}' | grep -qx "./$2" || fail "/$2 is not in $(basename "$1")"; }
libdir=usr/lib/$multiarch
in_package "$library_deb" "$libdir/libpixmorph.so.$version"
in_package "$dev_deb" "$libdir/libpixmorph.so"
in_package "$dev_deb" "$libdir/pkgconfig/pixmorph.pc"
in_package "$dev_deb" usr/include/pixmorph.h
in_package "$cli_deb" usr/share/pantoglyph/ptgx_text.dat
in_package "$cli_deb" usr/bin/pixmorph-convert
in_package "$cli_deb" usr/bin/pantoglyph-cli
in_package "$cli_deb" usr/share/man/man1/pantoglyph-cli.1.gz
in_package "$cli_deb" usr/share/bash-completion/completions/pantoglyph-cli
in_package "$deb" usr/bin/pantoglyph
in_package "$deb" usr/share/man/man1/pantoglyph.1.gz
[ "$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -c '^./usr/bin/.')" = 1 ] || fail "pantoglyph holds more than the window's program"

expect_file() { [ -f "$root/$1" ] || fail "missing /$1"; }
expect_program() { [ -x "$root/$1" ] && [ -f "$root/$1" ] || fail "missing program /$1"; }
expect_program usr/bin/pantoglyph
expect_program usr/bin/pantoglyph-cli
expect_program usr/bin/pixmorph-convert
[ ! -e "$root/usr/bin/ptgx_text.dat" ] || fail "the program text is still in /usr/bin"
expect_file usr/share/pantoglyph/ptgx_text.dat
expect_file usr/include/pixmorph.h
expect_file usr/share/applications/org.example.pantoglyph.desktop
expect_file usr/share/icons/hicolor/scalable/apps/pantoglyph.svg
expect_file usr/share/metainfo/org.example.pantoglyph.metainfo.xml
expect_file usr/share/bash-completion/completions/pantoglyph-cli
for package in pantoglyph pantoglyph-cli libpixmorph1 libpixmorph-dev; do
  expect_file "usr/share/doc/$package/copyright"
  expect_file "usr/share/doc/$package/changelog.gz"
done
for page in pantoglyph pantoglyph-cli pixmorph-convert; do
  expect_file "usr/share/man/man1/$page.1.gz"
done
library=$libdir/libpixmorph.so.$version
[ "$(objdump -p "$root/$library" | awk '$1 == "SONAME" {print $2}')" = libpixmorph.so.1 ] || fail "SONAME of $library"
[ -L "$root/$libdir/libpixmorph.so.1" ] || fail "no libpixmorph.so.1 link"
pc=$root/$libdir/pkgconfig/pixmorph.pc
if [ -f "$pc" ]; then
  [ "$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --modversion pixmorph)" = "$version" ] || fail "pkg-config version"
  # The real folders of /usr: pkg-config drops the system include folder from --cflags.
  cflags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags pixmorph | xargs)
  [ -z "$cflags" ] || fail "pkg-config --cflags prints $cflags, not the system folder it drops"
  for variable in includedir:/usr/include libdir:/$libdir; do
    value=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --variable="${variable%%:*}" pixmorph)
    [ "$value" = "${variable#*:}" ] || fail "pixmorph.pc ${variable%%:*} is $value"
  done
  [ -f "$root/$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --variable=includedir pixmorph)/pixmorph.h" ] ||
    fail "pixmorph.pc's includedir does not hold the header"
  grep -q '^Description:.*WebP, AVIF, TIFF and HEIC' "$pc" || fail "pixmorph.pc does not name the formats"
else
  fail "missing /$libdir/pkgconfig/pixmorph.pc"
fi
for binary in usr/bin/pantoglyph usr/bin/pantoglyph-cli usr/bin/pixmorph-convert "$library"; do
  ! objdump -p "$root/$binary" | grep -qE 'RUNPATH|RPATH' || fail "$binary keeps a run path"
done
# The descriptions name every format read and written.
for d in "$deb" "$cli_deb" "$library_deb"; do
  dpkg-deb -f "$d" Description | grep -q 'WebP, AVIF, TIFF' || fail "$(basename "$d") Description lacks the formats"
done

# Built with Debian's hardening flags: every binary and the library pass hardening-check,
# as Debian 13's dpkg-buildflags (hardening=+all) builds do: PIE, stack protector,
# fortified functions, relro, immediate binding, stack clash protection and control-flow
# protection (CET). The linker marks a binary CET-ready (the IBT and SHSTK property
# hardening-check reads) only when every object it links carries the mark, and glibc's
# start files (crt1.o, crti.o, crtn.o) carry it from Debian 13 on: where they do not, the
# check of the mark is left to hardening-check on such a machine, and what the compiler
# did is checked here instead (every compile command has -fcf-protection, and every
# binary's functions begin with endbr64).
if command -v hardening-check >/dev/null; then
  for flag in -D_FORTIFY_SOURCE=3 -fstack-clash-protection -fcf-protection; do
    if grep '"command"' "$build/compile_commands.json" | grep -v -- "$flag" | grep -q .; then
      fail "not every compile command has $flag"
    fi
  done
  checks=()
  crti=$(gcc -print-file-name=crti.o)
  if ! readelf -n "$crti" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK'; then
    checks=(--nocfprotection)
    echo "glibc's start files ($crti) carry no CET mark: control-flow protection checked by endbr64"
  fi
  for binary in usr/bin/pantoglyph usr/bin/pantoglyph-cli usr/bin/pixmorph-convert "$library"; do
    hardening-check "${checks[@]}" "$root/$binary" >"$work/hardening.txt" 2>&1 ||
      { fail "hardening-check $binary"; cat "$work/hardening.txt" >&2; }
    cat "$work/hardening.txt"
    if [ ${#checks[@]} -gt 0 ]; then
      ends=$(objdump -d --no-show-raw-insn "$root/$binary" | grep -c 'endbr64')
      [ "$ends" -gt 0 ] || fail "$binary has no endbr64: not built with -fcf-protection"
      echo " Control flow protection (endbr64 at function entries): $ends"
    fi
  done
else
  echo "hardening-check not installed (devscripts): skipped" >&2
fi
# lintian: no errors and no warnings but the tags accepted, with their reasons, in
# packaging/lintian-accepted-tags.
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 --suppress-tags-from-file "$(dirname "$0")/../../packaging/lintian-accepted-tags" \
    "${debs[@]}" >"$work/lintian.txt" 2>&1 || true
  cat "$work/lintian.txt"
  if grep -E '^(E|W):' "$work/lintian.txt" >&2; then fail "lintian"; fi
else
  echo "lintian not installed: skipped" >&2
fi

# The command line runs from the unpacked tree and finds the library there.
shown=$(LD_LIBRARY_PATH="$root/$libdir" "$root/usr/bin/pantoglyph-cli" --version) || fail "pantoglyph-cli --version failed"
[ "$shown" = "Pantoglyph $version" ] || fail "pantoglyph-cli --version printed '$shown'"

entry=$root/usr/share/applications/org.example.pantoglyph.desktop
desktop-file-validate "$entry" || fail "desktop entry"
grep -qx 'Exec=pantoglyph %f' "$entry" || fail "desktop entry Exec"
for type in image/bmp image/png image/jpeg image/gif image/webp image/avif image/tiff image/heic image/heif inode/directory; do
  grep -q "^MimeType=.*$type;" "$entry" || fail "desktop entry lacks $type"
done
metainfo=$root/usr/share/metainfo/org.example.pantoglyph.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "AppStream metadata"
grep -q '<launchable type="desktop-id">org.example.pantoglyph.desktop</launchable>' "$metainfo" ||
  fail "the metadata does not name the desktop entry"
grep -A3 "<release version=\"$version\"" "$metainfo" | grep -q '<description>' ||
  fail "the metadata has no release notes for $version"

for page in pantoglyph pantoglyph-cli; do
  file=$root/usr/share/man/man1/$page.1.gz
  text=$(MANWIDTH=80 man --warnings -l "$file" 2>"$work/$page.warnings") || fail "man -l $page"
  [ ! -s "$work/$page.warnings" ] || { fail "man warnings for $page"; cat "$work/$page.warnings" >&2; }
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES; do
    grep -q "^$section" <<<"$text" || fail "$page(1) lacks $section"
  done
done
text=$(MANWIDTH=200 man -l "$root/usr/share/man/man1/pantoglyph-cli.1.gz" 2>/dev/null)
for word in batch list single save-state --input --output --from --to --quality --view --no-view \
            --overwrite --jobs --state --format --replace --help --version ask yes skip 130; do
  grep -q -- "$word" <<<"$text" || fail "pantoglyph-cli(1) does not mention $word"
done

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed for $deb" >&2
  exit 1
fi
echo "${debs[*]}: all checks passed"
