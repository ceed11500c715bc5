#!/usr/bin/env bash
# Runs the benchmarks with one command: installs what is missing (the peer
# engines among it; apt-get when root), builds the "bench" preset, runs the
# side-by-side comparison, the scaling run (with and without the memo) and
# draws the chart. Results land in bench/results/. Extra arguments go to the
# comparison (for example --quick, or --benchmark_filter=REGEX).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config libbenchmark-dev libpcre2-dev libre2-dev
  libboost-regex-dev gnuplot-nox cargo rustc librust-regex-dev)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "bench: missing packages: ${missing[*]}; as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "bench: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake --preset bench >/dev/null
cmake --build --preset bench

bin=build/bench/bench
out=bench/results
mkdir -p "$out"
if [ ! -f ../shared/data/sherlock.txt ] && [ -z "${FENNICK_HAYSTACK:-}" ]; then
  echo "bench: ../shared/data/sherlock.txt not found (or set FENNICK_HAYSTACK): nothing to measure"
  exit 0
fi

{
  echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores"
  echo "system: $(. /etc/os-release && echo "$PRETTY_NAME"), $(uname -r), $(g++ --version | head -1)"
  echo "peers: pcre2 $(dpkg-query -W -f='${Version}' libpcre2-dev)," \
    "re2 $(dpkg-query -W -f='${Version}' libre2-dev)," \
    "boost $(dpkg-query -W -f='${Version}' libboost-regex-dev)," \
    "glibc $(dpkg-query -W -f='${Version}' "libc6:$(dpkg --print-architecture)")," \
    "libstdc++ of g++ $(g++ -dumpversion)," \
    "rust regex $(dpkg-query -W -f='${Version}' librust-regex-dev 2>/dev/null || echo n/a)" \
    "(rustc $(/usr/bin/rustc --version 2>/dev/null | cut -d' ' -f2 || echo n/a))"
} > "$out/machine.txt"
cat "$out/machine.txt"

"$bin/fennick_peers_bench" --out="$out" --benchmark_color=false "$@" | tee "$out/peers.log"
"$bin/fennick_scaling_bench" --out="$out/scaling.md"
"$bin/fennick_scaling_bench_plain" --out="$out/scaling-plain.md"
gnuplot -e "dir='$out'" bench/ratios.gp
echo "bench: tables and chart in $out/"
