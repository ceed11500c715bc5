#!/usr/bin/env bash
# Runs the benchmarks with one command: installs what is missing (the peer
# engines among it; apt-get when root), builds the "bench" preset, runs the
# side-by-side comparison, the scaling run (with and without the memo) and
# draws the chart. Results land in bench/results/; bench/tables.py then makes
# the target summary from them (and, with --readme, bench/README.md's tables).
# Extra arguments go to the comparison (for example --quick, or
# --benchmark_filter=REGEX). FENNICK_BENCH_REPETITIONS (default 5) sets how many
# times each case runs: every figure is the median of its repetitions, which
# run interleaved so that a burst of load on a shared machine hits every engine.
set -euo pipefail
# The whole script is one function, read before it runs: editing this file
# during a run does not change the run.
main() {
cd "$(dirname "$0")/.."
started=$(date +%s)
reps=${FENNICK_BENCH_REPETITIONS:-5}
load() { echo "$(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min; $(nproc) cores)"; }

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
  echo "fennick: $(git rev-parse --short HEAD 2>/dev/null || echo unknown)$(git diff --quiet HEAD \
    -- engine regex bench ':!bench/results' ':!bench/README.md' 2>/dev/null \
    || echo ' with local changes')"
  echo "repetitions: $reps (medians)"
  echo "load at the start: $(load)"
} > "$out/machine.txt"
cat "$out/machine.txt"

interleaved=(--benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true)
"$bin/fennick_peers_bench" --out="$out" "${interleaved[@]}" --benchmark_out="$out/peers.json" \
  --benchmark_out_format=json "$@" | tee "$out/peers.log"
"$bin/fennick_call_cost_bench" "${interleaved[@]}" --benchmark_min_time=0.1 \
  --benchmark_out="$out/call_cost.json" --benchmark_out_format=json >/dev/null
"$bin/fennick_scaling_bench" --out="$out/scaling.md"
# Ours and RE2 again, for the median of their times in the target summary.
rm -f "$out"/scaling-re2-*.md
for ((i = 2; i <= (reps < 3 ? reps : 3); ++i)); do
  "$bin/fennick_scaling_bench" --engines=re2 --out="$out/scaling-re2-$i.md" >/dev/null
done
"$bin/fennick_scaling_bench_plain" --out="$out/scaling-plain.md"
gnuplot -e "dir='$out'" bench/ratios.gp
{
  echo "load at the end: $(load)"
  echo "run took: $(( ($(date +%s) - started + 30) / 60 )) min"
} >> "$out/machine.txt"
python3 bench/tables.py --results "$out" || echo "bench: bench/tables.py could not read every table"
echo "bench: tables, chart and targets.md in $out/; bench/tables.py --readme puts them into bench/README.md"
}
main "$@"
