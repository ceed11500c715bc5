#!/usr/bin/env bash
# Checks what `make package` wrote: the two .debs (fennick-cli, libfennick-dev)
# hold between them exactly what the install does, pass lintian without an
# error, carry stripped binaries whose debug symbols are in the -dbgsym .ddeb,
# a gzipped man page and a copyright file each; unpacked into a throwaway root,
# fennick-cli runs and the pkg-config files build the README's example; the
# .tar.gz holds the same files; the .zip holds Fennick.exe (32-bit) and its
# read-me.
# scripts/check-packages.sh PACKAGE_DIR BUILD_DIR
set -euo pipefail

packages=$(realpath "$1")
build=$2
version=$(sed -n 's/^project(fennick VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
work=$packages-check
rm -rf "$work"
mkdir -p "$work"

fail() {
  echo "check-packages: $*" >&2
  exit 1
}

cli_deb=$(ls "$packages"/fennick-cli_"$version"_*.deb)
dev_deb=$(ls "$packages"/libfennick-dev_"$version"_*.deb)
ddeb=$(ls "$packages"/fennick-cli-dbgsym_"$version"_*.ddeb)
tgz=$packages/fennick-$version-Linux.tar.gz
zip=$packages/fennick-$version-win32.zip
for f in "$cli_deb" "$dev_deb" "$ddeb" "$tgz" "$zip"; do
  [ -f "$f" ] || fail "missing $f"
done

# ---- the .debs list what the install does, split as Debian splits it ----------
contents() { dpkg-deb --contents "$1" | awk '$1 !~ /^d/ {print $6}' | sort; }
DESTDIR=$work/installed cmake --install "$build" --prefix /usr >/dev/null
(cd "$work/installed" && find . ! -type d | sort) >"$work/install.list"
contents "$cli_deb" >"$work/cli.list"
contents "$dev_deb" >"$work/dev.list"
sort "$work/cli.list" "$work/dev.list" >"$work/deb.list"
diff -u "$work/install.list" "$work/deb.list" || fail "the .debs and the install differ"
for f in usr/bin/fennick-cli usr/share/man/man1/fennick-cli.1.gz usr/share/doc/fennick-cli/README.md \
  usr/share/doc/fennick-cli/copyright usr/share/doc/fennick-cli/changelog.gz; do
  grep -qx "./$f" "$work/cli.list" || fail "fennick-cli's .deb lacks /$f"
done
for f in usr/include/fennick/engine/engine.h \
  usr/include/fennick/engine/export.h usr/include/fennick/regex/regexp.h \
  usr/lib/libfennick.a usr/lib/libfennick-regex.a usr/lib/cmake/fennick/fennick-config.cmake \
  usr/lib/cmake/fennick/fennick-config-version.cmake usr/lib/pkgconfig/fennick.pc \
  usr/lib/pkgconfig/fennick-regex.pc usr/share/doc/libfennick-dev/copyright; do
  grep -qx "./$f" "$work/dev.list" || fail "libfennick-dev's .deb lacks /$f"
done

# ---- Debian's rules: lintian finds no error (its warnings are shown) ------------
lintian --fail-on error "$cli_deb" "$dev_deb" ||
  fail "lintian finds errors in the .debs"

# ---- the .deb in a throwaway root ---------------------------------------------
root=$work/root
dpkg -x "$cli_deb" "$root"
dpkg -x "$dev_deb" "$root"
cli=$root/usr/bin/fennick-cli
[ "$("$cli" '(a)|(b)' b)" = "$(printf 'b\n-\nb')" ] || fail "the unpacked fennick-cli gives a wrong Try it"
[ "$("$cli" --version)" = "fennick-cli $version" ] || fail "the unpacked fennick-cli has the wrong version"
status=0
"$cli" z abc >/dev/null || status=$?
[ $status -eq 1 ] || fail "the unpacked fennick-cli exits $status for no match"
# (Read whole before grep: a reader that stops early fails its writer under pipefail.)
page=$(gzip -dc "$root/usr/share/man/man1/fennick-cli.1.gz")
grep -q '^\.TH "fennick-cli" "1"' <<<"$page" ||
  fail "the man page is not a gzipped roff page for fennick-cli(1)"

# Stripped, with its debug symbols in the .ddeb under its build id.
sections=$(readelf -S --wide "$cli")
[[ $sections != *" .symtab "* && $sections != *" .debug_info "* ]] ||
  fail "the packaged fennick-cli is not stripped"
build_id=$(readelf -n "$cli" | awk '/Build ID:/ {print $3}')
[ -n "$build_id" ] || fail "the packaged fennick-cli has no build id"
debug_file=./usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
grep -qx "$debug_file" <<<"$(contents "$ddeb")" || fail "the .ddeb lacks $debug_file"

# The README's example, built against the unpacked tree alone through pkg-config.
# One awk reads the whole file: a reader that stops early would end a writer
# before it with SIGPIPE, which pipefail makes a failure.
awk '/^## Using the library/ {section=1} section && /^```cpp$/ {on=1; next}
  on && /^```$/ {on=0; section=0} on' README.md >"$work/example.cpp"
# shellcheck disable=SC2046  # pkg-config's flags are words
c++ -std=c++17 "$work/example.cpp" $(PKG_CONFIG_LIBDIR=$root/usr/lib/pkgconfig \
  pkg-config --cflags --libs fennick-regex) -o "$work/example"
[ "$("$work/example")" = "$(printf '2026-12-22\n2026\n12\n22')" ] ||
  fail "the README example built from the unpacked .deb prints the wrong lines"

# ---- the .tar.gz holds the same files, under its own folder -------------------
tar -tzf "$tgz" | grep -v '/$' | sed "s|^fennick-$version-Linux/|./usr/|" | sort >"$work/tgz.list"
diff -u "$work/deb.list" "$work/tgz.list" || fail "the .tar.gz and the .debs differ"

# ---- the .zip: the Windows program and its read-me ----------------------------
[ "$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')" = "Fennick.exe README.txt " ] ||
  fail "the .zip must hold Fennick.exe and README.txt only"
mkdir -p "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$zip")
format=$(i686-w64-mingw32-objdump -f "$work/zip/Fennick.exe")
[[ $format == *"file format pei-i386"* ]] ||
  fail "Fennick.exe in the .zip is not a 32-bit Windows program"

echo "check-packages: $(basename "$cli_deb"), $(basename "$dev_deb"), $(basename "$ddeb"), $(basename "$tgz") and $(basename "$zip") are right"
