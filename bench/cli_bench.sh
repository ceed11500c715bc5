#!/usr/bin/env bash
# fennick-cli on big files beside grep and sed: the matching-lines count,
# --count over 100 MB of one letter with its memory, --lines' memory,
# --replace beside sed, and eight files of 50 MB searched at once against one
# after another. Prints a Markdown table
# (best of three runs each; memory is the largest resident set).
# bench/cli_bench.sh [FENNICK_CLI] (default: build/release/app/cli/fennick-cli)
set -euo pipefail

cli=$(realpath "${1:-build/release/app/cli/fennick-cli}")
work=$(mktemp -d /tmp/fennick-cli-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

# 100 MB of lines of about 100 bytes, three in ten holding a number like 555-0199.
python3 - <<'EOF'
import random
random.seed(1)
words = ["alpha", "beta", "gamma", "delta", "tel", "fax", "none", "call", "office", "home"]
with open("lines.txt", "w") as out:
    size = 0
    while size < 100_000_000:
        parts = [random.choice(words) for _ in range(random.randint(14, 20))]
        if random.random() < 0.3:
            parts.insert(random.randint(0, len(parts)),
                         "%d-%d" % (random.randint(100, 999), random.randint(1000, 9999)))
        line = " ".join(parts) + "\n"
        out.write(line)
        size += len(line)
with open("a.txt", "w") as out:
    out.write("a" * 100_000_000)
EOF
for i in 1 2 3 4 5 6 7 8; do head -c 50000000 lines.txt > "part$i.txt"; done
parts=(part1.txt part2.txt part3.txt part4.txt part5.txt part6.txt part7.txt part8.txt)

# best TIME and its MEMORY (KB) of three runs of a shell command
measure() {
  local best="" memory=""
  for _ in 1 2 3; do
    local line
    # Into a file, not /dev/null: grep stops at its first match when it sees that.
    line=$( { /usr/bin/time -f '%e %M' bash -c "$1" >"$work/out"; } 2>&1 | tail -1)
    local seconds=${line% *} kb=${line#* }
    if [ -z "$best" ] || awk "BEGIN{exit !($seconds < $best)}"; then best=$seconds; memory=$kb; fi
  done
  echo "$best $memory"
}

row() {  # TITLE COMMAND
  read -r seconds kb < <(measure "$2")
  printf '| %s | %s s | %d MB |\n' "$1" "$seconds" $((kb / 1024))
}

echo "| Run (100 MB unless said) | Time | Memory |"
echo "| --- | --- | --- |"
row "grep -cE '[0-9]+-[0-9]+' lines.txt" "grep -cE '[0-9]+-[0-9]+' lines.txt"
row "fennick-cli -c '\\d+-\\d+' --text-file lines.txt" "'$cli' -c '\\d+-\\d+' --text-file lines.txt"
row "fennick-cli --lines --count '\\d+-\\d+' --text-file lines.txt" \
    "'$cli' --lines --count '\\d+-\\d+' --text-file lines.txt"
row "fennick-cli --lines --count '\\d+-\\d+' < lines.txt" \
    "'$cli' --lines --count '\\d+-\\d+' < lines.txt"
row "grep -o a a.txt \\| wc -l" "grep -o a a.txt | wc -l"
row "fennick-cli --count a --text-file a.txt" "'$cli' --count a --text-file a.txt"
row "fennick-cli --count a < a.txt" "'$cli' --count a < a.txt"
row "fennick-cli --lines '\\d+-\\d+' --text-file lines.txt" \
    "'$cli' --lines '\\d+-\\d+' --text-file lines.txt"
row "fennick-cli --lines '\\d+-\\d+' < lines.txt" "'$cli' --lines '\\d+-\\d+' < lines.txt"
row "sed -E 's/([0-9]+)-([0-9]+)/\\2-\\1/g' lines.txt" "sed -E 's/([0-9]+)-([0-9]+)/\\2-\\1/g' lines.txt"
row "fennick-cli --replace '\$2-\$1' '(\\d+)-(\\d+)' --text-file lines.txt" \
    "'$cli' --replace '\$2-\$1' '(\\d+)-(\\d+)' --text-file lines.txt"
row "fennick-cli --replace '\$2-\$1' '(\\d+)-(\\d+)' < lines.txt" \
    "'$cli' --replace '\$2-\$1' '(\\d+)-(\\d+)' < lines.txt"
row "fennick-cli --lines --replace '\$2-\$1' '(\\d+)-(\\d+)' < lines.txt" \
    "'$cli' --lines --replace '\$2-\$1' '(\\d+)-(\\d+)' < lines.txt"
row "sed 's/a/b/g' a.txt" "sed 's/a/b/g' a.txt"
row "fennick-cli --replace b a --text-file a.txt" "'$cli' --replace b a --text-file a.txt"
row "fennick-cli --replace b a < a.txt" "'$cli' --replace b a < a.txt"
files=""
for part in "${parts[@]}"; do files+=" --text-file $part"; done
row "fennick-cli -c '\\d+-\\d+', 8 files of 50 MB at once" "'$cli' -c '\\d+-\\d+' $files"
sequential="for part in ${parts[*]}; do '$cli' -c '\\d+-\\d+' --text-file \$part; done"
row "the same 8 files one after another" "$sequential"
echo
echo "$(nproc) processors; $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
