#!/usr/bin/env bash
# Installs the Debian packages that `make test` needs and that are missing.
# As root it runs apt-get; otherwise it prints the command to run.
set -euo pipefail

packages=(
  # native build and tests
  cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev googletest libbenchmark-dev valgrind
  # the differential oracle
  libpcre2-dev
  # the benchmarks' Rust regex peer, built offline from Debian's crate sources
  cargo rustc librust-regex-dev
  # the man page, the installed tree's pkg-config consumers, the .deb's dependencies
  scdoc pkgconf dpkg-dev
  # the .deb's check against Debian's packaging rules
  lintian
  # the Unicode case folding the compiler's table is generated from
  unicode-data
  # fennick-cli's line editing and history (libedit: BSD licence)
  libedit-dev
  # the Windows program: cross toolchain, Wine and a virtual display
  g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386 xvfb
  # Wine's own fonts: the dialogs' MS Sans Serif and the title bars' buttons
  fonts-wine
  # the README's screenshot: the program's picture of itself turned into PNG
  netpbm
  # the web page: Emscripten (its optimiser needs acorn), and its tests in Chromium
  emscripten node-acorn chromium chromium-driver python3-selenium
)

needs_i386=0
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
    [[ $p == *:i386 ]] && needs_i386=1
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]}" >&2
  echo "install-deps: run as root: dpkg --add-architecture i386 && apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
if [ $needs_i386 -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another install running at the same time (two builds on one machine) is
# waited for, not taken for a failure.
lock_wait=(-o DPkg::Lock::Timeout=900)
apt-get "${lock_wait[@]}" update -q
apt-get "${lock_wait[@]}" install -y -q --no-install-recommends "${missing[@]}"
