#!/usr/bin/env bash
# Builds the Debian package of a build tree with cpack, unpacks it and checks what a user
# gets: every file in its place under /usr, dependencies from the linked libraries, the
# command line running from the unpacked tree, a valid desktop entry and AppStream
# metadata, and manual pages that render.
#   debian_package_test.sh BUILD_DIR WORK_DIR VERSION
set -euo pipefail
build=$1 work=$2 version=$3
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "expected one package, got: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = pantoglyph ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version), not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6 libjpeg62-turbo libspng0 libgif7 libdeflate0; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
# Nothing outside /usr.
outside=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "files outside /usr: $outside"

expect_file() { [ -f "$root/$1" ] || fail "missing /$1"; }
expect_program() { [ -x "$root/$1" ] && [ -f "$root/$1" ] || fail "missing program /$1"; }
expect_program usr/bin/pantoglyph
expect_program usr/bin/pantoglyph-cli
expect_program usr/bin/pixmorph-convert
expect_file usr/bin/ptgx_text.dat
expect_file usr/include/pixmorph.h
expect_file usr/share/applications/pantoglyph.desktop
expect_file usr/share/icons/hicolor/scalable/apps/pantoglyph.svg
expect_file usr/share/metainfo/org.example.pantoglyph.metainfo.xml
expect_file usr/share/bash-completion/completions/pantoglyph-cli
expect_file usr/share/doc/pantoglyph/copyright
expect_file usr/share/doc/pantoglyph/changelog.gz
for page in pantoglyph pantoglyph-cli pixmorph-convert; do
  expect_file "usr/share/man/man1/$page.1.gz"
done
library=$(cd "$root" && find usr/lib -name 'libpixmorph.so.*' -type f)
[ -n "$library" ] || fail "missing libpixmorph.so.*"
libdir=$(dirname "${library:-usr/lib/x}")
[ "$(objdump -p "$root/$library" | awk '$1 == "SONAME" {print $2}')" = libpixmorph.so.1 ] || fail "SONAME of $library"
[ -L "$root/$libdir/libpixmorph.so.1" ] || fail "no libpixmorph.so.1 link"
pc=$root/$libdir/pkgconfig/pixmorph.pc
if [ -f "$pc" ]; then
  [ "$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --modversion pixmorph)" = "$version" ] || fail "pkg-config version"
  cflags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags pixmorph | xargs)
  [ -f "${cflags#-I}/pixmorph.h" ] || fail "pkg-config --cflags does not reach the header: $cflags"
else
  fail "missing /$libdir/pkgconfig/pixmorph.pc"
fi

# The command line runs from the unpacked tree and finds the library there.
shown=$(LD_LIBRARY_PATH="$root/$libdir" "$root/usr/bin/pantoglyph-cli" --version) || fail "pantoglyph-cli --version failed"
[ "$shown" = "Pantoglyph $version" ] || fail "pantoglyph-cli --version printed '$shown'"

desktop-file-validate "$root/usr/share/applications/pantoglyph.desktop" || fail "desktop entry"
entry=$root/usr/share/applications/pantoglyph.desktop
grep -qx 'Exec=pantoglyph %f' "$entry" || fail "desktop entry Exec"
for type in image/bmp image/png image/jpeg image/gif; do
  grep -q "^MimeType=.*$type;" "$entry" || fail "desktop entry lacks $type"
done
appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.pantoglyph.metainfo.xml" ||
  fail "AppStream metadata"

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
echo "$deb: all checks passed"
