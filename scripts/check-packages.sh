#!/usr/bin/env bash
# Checks what `make package` wrote: the .deb holds exactly what the install
# does, unpacks into a throwaway root where its fennick-cli runs and its
# pkg-config files build the README's example; the .tar.gz holds the same
# files; the .zip holds Fennick.exe (32-bit) and its read-me.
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

deb=$(ls "$packages"/fennick_"$version"_*.deb)
tgz=$packages/fennick-$version-Linux.tar.gz
zip=$packages/fennick-$version-win32.zip
for f in "$deb" "$tgz" "$zip"; do
  [ -f "$f" ] || fail "missing $f"
done

# ---- the .deb lists what the install does -------------------------------------
DESTDIR=$work/installed cmake --install "$build" --prefix /usr >/dev/null
(cd "$work/installed" && find . ! -type d | sort) >"$work/install.list"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sort >"$work/deb.list"
diff -u "$work/install.list" "$work/deb.list" || fail "the .deb and the install differ"
for f in usr/bin/fennick-cli usr/share/man/man1/fennick-cli.1 usr/share/doc/fennick/README.md \
  usr/include/fennick/engine/engine.h usr/include/fennick/engine/program.h \
  usr/include/fennick/engine/export.h usr/include/fennick/regex/regexp.h \
  usr/lib/libfennick.a usr/lib/libfennick-regex.a usr/lib/cmake/fennick/fennick-config.cmake \
  usr/lib/cmake/fennick/fennick-config-version.cmake usr/lib/pkgconfig/fennick.pc \
  usr/lib/pkgconfig/fennick-regex.pc; do
  grep -qx "./$f" "$work/deb.list" || fail "the .deb lacks /$f"
done

# ---- the .deb in a throwaway root ---------------------------------------------
root=$work/root
dpkg -x "$deb" "$root"
cli=$root/usr/bin/fennick-cli
[ "$("$cli" '(a)|(b)' b)" = "$(printf 'b\n-\nb')" ] || fail "the unpacked fennick-cli gives a wrong Try it"
[ "$("$cli" --version)" = "fennick-cli $version" ] || fail "the unpacked fennick-cli has the wrong version"
status=0
"$cli" z abc >/dev/null || status=$?
[ $status -eq 1 ] || fail "the unpacked fennick-cli exits $status for no match"
grep -q '^\.TH "fennick-cli" "1"' "$root/usr/share/man/man1/fennick-cli.1" ||
  fail "the man page is not a roff page for fennick-cli(1)"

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
diff -u "$work/deb.list" "$work/tgz.list" || fail "the .tar.gz and the .deb differ"

# ---- the .zip: the Windows program and its read-me ----------------------------
[ "$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')" = "Fennick.exe README.txt " ] ||
  fail "the .zip must hold Fennick.exe and README.txt only"
mkdir -p "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$zip")
format=$(i686-w64-mingw32-objdump -f "$work/zip/Fennick.exe")
[[ $format == *"file format pei-i386"* ]] ||
  fail "Fennick.exe in the .zip is not a 32-bit Windows program"

echo "check-packages: $(basename "$deb"), $(basename "$tgz") and $(basename "$zip") are right"
