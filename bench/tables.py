#!/usr/bin/env python3
"""The figures of bench/README.md, made from one run's bench/results/.

Reads what bench/run.sh leaves there (machine.txt, peers.md, peers.json,
ratios.dat, scaling*.md, call_cost.json) and writes targets.md and call_cost.md beside
them. With --readme it also replaces each block of the README between
`<!-- tables: NAME -->` and `<!-- tables: end -->` with the same run's
figures, so that no figure in the README is typed by hand.
Usage: bench/tables.py [--results DIR] [--readme [FILE]]
"""
import argparse
import json
import math
import re
import statistics
import sys
from pathlib import Path

# The noise of this shared machine: ratios move by some ten per cent from run
# to run, so a row counts as slower than before only below this share of its
# earlier speed against the peers.
SLOWER_THAN_BEFORE = 0.90
# The pathological families: ours within this many times RE2's time at 64 KB.
RE2_FACTOR = 1.5
# "Linear": the time per byte at 16 MB at most this many times the time per
# byte at 64 KB (a search that grows no faster than its text stays below 1).
LINEAR_FACTOR = 1.5
# The peer columns, in the order of the tables.
PEERS = ["pcre2", "pcre2-jit", "re2", "boost", "glibc", "std::regex", "rust"]
# The earlier run the "no workload slower" target compares with: the last one
# before the prepared matcher.
BEFORE = "peers-2026-12-22.md"


def markdown_tables(text):
    """Every table of a markdown text, as a list of rows of cells (header first)."""
    tables, current = [], []
    for line in text.splitlines():
        if line.startswith("|"):
            cells = [c.strip() for c in re.split(r"(?<!\\)\|", line.strip())[1:-1]]
            if not all(re.fullmatch(r"-+:?", c) for c in cells):
                current.append(cells)
        elif current:
            tables.append(current)
            current = []
    if current:
        tables.append(current)
    return tables


def seconds(cell):
    """Seconds of a cell like '1.43 ms (match!)' or '2.01 us'; None otherwise."""
    m = re.match(r"([\d.]+) (us|ms|s)\b", cell)
    if not m:
        return None
    return float(m.group(1)) * {"us": 1e-6, "ms": 1e-3, "s": 1.0}[m.group(2)]


def row_key(workload, haystack):
    return workload if haystack == "-" else f"{workload} ({haystack})"


def read_ratios(results):
    """{row label: {peer: ratio}} from ratios.dat (NaN: not timed)."""
    lines = (results / "ratios.dat").read_text().splitlines()
    peers = [p.strip('"') for p in lines[0].split("\t")[1:]]
    ratios = {}
    for line in lines[1:]:
        fields = line.split("\t")
        ratios[fields[0].strip('"')] = {
            p: float(v) for p, v in zip(peers, fields[1:]) if v != "NaN"}
    return ratios


def read_ratio_table(peers_md):
    """{row label: {peer: ratio}} from the table of each peer's time over ours."""
    for table in markdown_tables(peers_md):
        header = table[0]
        if len(table) > 1 and table[1][3:] and re.fullmatch(r"[\d.]+", table[1][3]):
            rows = {}
            for r in table[1:]:
                if r[0].startswith("**"):
                    continue
                rows[row_key(r[0], r[1])] = {
                    p: float(v) for p, v in zip(header[3:], r[3:]) if re.fullmatch(r"[\d.]+", v)}
            return rows
    return {}


def read_strlen(peers_md):
    """{row label: (ours, strlen, share)} of the table against reading once."""
    for table in markdown_tables(peers_md):
        if "strlen" in table[0]:
            return {row_key(r[0], r[1]): (r[2], r[3], r[4]) for r in table[1:]}
    return {}


def read_scaling(path):
    """{(family, size): {engine: cell}} of a scaling table."""
    table = markdown_tables(path.read_text())
    if not table:
        return {}
    table = table[0]
    header = table[0]
    cells = {}
    for row in table[1:]:
        cells[(row[0], row[1])] = dict(zip(header[2:], row[2:]))
    return cells


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def read_call_cost(results):
    """{pattern: {engine: median ns}} and {pattern: strategy} from call_cost.json."""
    path = results / "call_cost.json"
    if not path.exists():
        return read_call_cost_table(results)
    runs, strategy = {}, {}
    # The repetitions come interleaved: back into the order of registration.
    benchmarks = sorted(json.loads(path.read_text())["benchmarks"],
                        key=lambda b: b.get("family_index", 0))
    for b in benchmarks:
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        # call/PATTERN/ENGINE, where the pattern may hold a '/'
        name = b.get("run_name", b["name"])
        _, rest = name.split("/", 1)
        pattern, engine = rest.rsplit("/", 1)
        scale = {"ns": 1, "us": 1e3, "ms": 1e6}[b.get("time_unit", "ns")]
        runs.setdefault(pattern, {}).setdefault(engine, []).append(b["real_time"] * scale)
        if engine == "fennick re_find" and b.get("label"):
            strategy[pattern] = b["label"]
    return ({p: {e: median(v) for e, v in engines.items()} for p, engines in runs.items()},
            strategy)


def at_least(value, floor):
    """Whether a ratio reaches a floor as the tables print it (two decimals)."""
    return value is not None and round(value, 2) >= floor


def spread(results):
    """How far the repetitions of a case lie apart: (max - min) / median of its
    times, the median and the largest over the cases of peers.json."""
    path = results / "peers.json"
    if not path.exists():
        return None
    times = {}
    for b in json.loads(path.read_text())["benchmarks"]:
        if b.get("run_type", "iteration") == "iteration" and not b.get("error_occurred"):
            times.setdefault(b.get("run_name", b["name"]), []).append(b["real_time"])
    spreads = [(max(t) - min(t)) / statistics.median(t) for t in times.values() if len(t) > 1]
    return (statistics.median(spreads), max(spreads)) if spreads else None


def read_call_cost_table(results):
    """The same from call_cost.md, what an earlier run made of its JSON."""
    path = results / "call_cost.md"
    if not path.exists():
        return {}, {}
    table = markdown_tables(path.read_text())[0]
    engines = table[0][2:-1]
    costs, strategy = {}, {}
    for row in table[1:]:
        pattern = row[0].strip("`").replace("\\|", "|")
        strategy[pattern] = row[1]
        costs[pattern] = {e: float(v) for e, v in zip(engines, row[2:-1]) if v != "-"}
    return costs, strategy


def fmt(x, digits=2):
    return "-" if x is None else f"{x:.{digits}f}"


def fmt_time(s):
    if s is None:
        return "-"
    if s < 1e-3:
        return f"{s * 1e6:.2f} us"
    return f"{s * 1e3:.2f} ms" if s < 1 else f"{s:.2f} s"


def code(text):
    return "`" + text.replace("|", "\\|") + "`"


def call_cost_table(costs, strategy):
    engines = ["fennick re_search", "fennick re_find"] + PEERS
    out = ["| pattern | strategy | " + " | ".join(engines) + " | re_find / JIT |",
           "|---|---|" + "---:|" * (len(engines) + 1)]
    for pattern, by_engine in costs.items():
        find, jit = by_engine.get("fennick re_find"), by_engine.get("pcre2-jit")
        out.append(f"| {code(pattern)} | {strategy.get(pattern, '-')} | " +
                   " | ".join(fmt(by_engine.get(e), 1) for e in engines) +
                   f" | {fmt(find / jit if find and jit else None)} |")
    return "\n".join(out) + "\n"


class Targets:
    def __init__(self):
        self.rows = []

    def add(self, issue, target, figure, met):
        verdict = "n/a" if met is None else ("met" if met else "**not met**")
        self.rows.append(f"| {issue} | {target} | {figure} | {verdict} |")

    def table(self):
        return "\n".join(["| issue | target | reached in this run | |", "|---|---|---|---|"] +
                         self.rows) + "\n"


def ratio_figure(ratios, rows, peer):
    """'a / b' for the rows given (594 KB / 17 MB), and the smallest."""
    values = [ratios.get(r, {}).get(peer) for r in rows]
    shown = " / ".join(fmt(v) for v in values)
    present = [v for v in values if v is not None]
    return shown, (min(present) if present else None)


def both_haystacks(ratios, workload):
    return [r for r in ratios if r.startswith(workload + " (")]


def speed_targets(t, ratios, before, strlen, costs):
    anchored = both_haystacks(ratios, "anchored lines")
    figures, ok = [], True
    for peer, label in (("pcre2-jit", "the JIT"), ("re2", "RE2")):
        shown, low = ratio_figure(ratios, anchored, peer)
        figures.append(f"{label} {shown}")
        ok = ok and at_least(low, 1.0)
    t.add(17, "anchored lines (`^From ` on each line) at least 1.0 against PCRE2's JIT and RE2",
          ", ".join(figures) + " (594 KB / 17 MB)", ok)

    if costs:
        for peer, label in (("pcre2-jit", "PCRE2's JIT"), ("re2", "RE2")):
            pairs = [(c[peer] / c["fennick re_find"], p) for p, c in costs.items()
                     if c.get(peer) and c.get("fennick re_find")]
            below = sorted(x for x in pairs if not at_least(x[0], 1.0))
            low = min(pairs) if pairs else None
            figure = (f"{len(pairs) - len(below)} of {len(pairs)} patterns at 1.0 or more; lowest "
                      f"{fmt(low[0])} ({code(low[1])})" if low else "-")
            t.add(17, f"every short-text search (43 bytes, re_find) at least 1.0 against {label}",
                  figure, not below if pairs else None)
        pairs = [(c["fennick re_find"] / c["pcre2-jit"], p) for p, c in costs.items()
                 if c.get("pcre2-jit") and c.get("fennick re_find")]
        over = [x for x in pairs if round(x[0], 2) > 2.0]
        high = max(pairs) if pairs else None
        t.add(17, "one call's cost before the text is read within twice the JIT's",
              (f"re_find / JIT at most {fmt(high[0])} ({code(high[1])}); over 2 on "
               f"{len(over)} of {len(pairs)}" if high else "-"), not over if pairs else None)

    for workload in ("first-character hint", "case-varied words", "long alternation",
                     "common literal"):
        rows = both_haystacks(ratios, workload)
        figures, ok = [], True
        for peer, label in (("pcre2-jit", "the JIT"), ("glibc", "glibc")):
            shown, low = ratio_figure(ratios, rows, peer)
            figures.append(f"{label} {shown}")
            ok = ok and at_least(low, 1.0)
        t.add(17, f"{workload}: at least 1.0 against PCRE2's JIT and glibc", ", ".join(figures), ok)

    shown, low = ratio_figure(ratios, both_haystacks(ratios, "absent literal"), "re2")
    t.add(17, "absent literal: at least 1.0 against RE2", f"{shown} (594 KB / 17 MB)",
          at_least(low, 1.0))

    shares = [v for k, v in strlen.items() if k.startswith("rare literal")]
    values = [float(s[2].rstrip("%")) for s in shares if s[2].endswith("%")]
    t.add(17, "rare literal at 80% or more of reading the text once (strlen)",
          " / ".join(s[2] for s in shares) + " (594 KB / 17 MB)",
          bool(values) and min(values) >= 80)

    if before:
        # Against the peers, whose code did not change: each row's ratios now
        # over its ratios then (geometric mean over the peers in both runs),
        # so that how loaded the machine was in either run cancels out.
        changes = []
        for row, now in ratios.items():
            then = before.get(row, {})
            shares = [now[p] / then[p] for p in now if p in then and then[p] > 0]
            if shares:
                changes.append((math.exp(sum(map(math.log, shares)) / len(shares)), row))
        slower = sorted(c for c in changes if c[0] < SLOWER_THAN_BEFORE)
        figure = (f"{len(slower)} of {len(changes)} rows below {SLOWER_THAN_BEFORE:.0%} of their "
                  f"speed against the peers in the run of {BEFORE[6:16]}" + (": " + ", ".join(
                      f"{r} {s:.2f}" for s, r in slower) if slower else
                      f" (lowest {min(changes)[0]:.2f}, {min(changes)[1]})"))
        t.add(17, "no workload slower than before the prepared matcher", figure, not slower)


def peer_targets(t, ratios):
    for peer in PEERS:
        values = [(r[peer], row) for row, r in ratios.items() if peer in r]
        if not values:
            t.add(18, f"every workload at least 1.0 against {peer}", "n/a (not built)", None)
            continue
        below = sorted(v for v in values if not at_least(v[0], 1.0))
        low = min(values)
        figure = (f"{len(values) - len(below)} of {len(values)} rows; " +
                  ("below 1.0: " + ", ".join(f"{r} {v:.2f}" for v, r in below) if below
                   else f"lowest {low[0]:.2f} ({low[1]})"))
        t.add(18, f"every workload at least 1.0 against {peer}", figure, not below)


def scaling_targets(t, runs):
    """runs: the scaling tables with our column and RE2's (the full run first)."""
    families = []
    for family, _ in runs[0]:
        if family not in families:
            families.append(family)
    summary = ["| family | ours 64 KB | RE2 64 KB | ours / RE2 | ours 16 MB | RE2 16 MB | "
               "per byte, 16 MB over 64 KB |", "|---|---:|---:|---:|---:|---:|---:|"]
    for family in families:
        def cell(size, engine):
            return median([seconds(r.get((family, size), {}).get(engine, "")) for r in runs])
        ours64, re2_64 = cell("64 KB", "fennick"), cell("64 KB", "re2")
        ours16, re2_16 = cell("16 MB", "fennick"), cell("16 MB", "re2")
        factor = ours64 / re2_64 if ours64 and re2_64 else None
        growth = ours16 / ours64 / 256 if ours16 and ours64 else None
        summary.append(f"| {family} | {fmt_time(ours64)} | {fmt_time(re2_64)} | {fmt(factor)} | "
                       f"{fmt_time(ours16)} | {fmt_time(re2_16)} | {fmt(growth)} |")
        met = (factor is not None and factor <= RE2_FACTOR and growth is not None
               and growth <= LINEAR_FACTOR)
        t.add(18, f"{family}: within {RE2_FACTOR} times RE2 at 64 KB, linear to 16 MB",
              f"{fmt(factor)} times RE2 at 64 KB; at 16 MB {fmt_time(ours16)} (RE2 "
              f"{fmt_time(re2_16)}), {fmt(growth)} times the time per byte at 64 KB", met)
    return "\n".join(summary) + "\n"


def scratch_target(t, root):
    header = (root / "engine" / "engine.h").read_text()
    m = re.search(r"RE_SCRATCH_MAX_BYTES\s*=\s*([^;]+);", header)
    t.add(18, "the scratch's memory bounded and stated",
          f"`RE_SCRATCH_MAX_BYTES = {m.group(1).strip()}` in engine/engine.h" if m else
          "no bound in engine/engine.h", bool(m))


def replace_blocks(readme, blocks):
    text = readme.read_text()
    for name, body in blocks.items():
        pattern = re.compile(r"(<!-- tables: %s -->\n).*?(<!-- tables: end -->)" % re.escape(name),
                             re.S)
        if not pattern.search(text):
            print(f"tables: no block '{name}' in {readme}", file=sys.stderr)
            continue
        text = pattern.sub(lambda m: m.group(1) + "\n" + body + "\n" + m.group(2), text)
    readme.write_text(text)


def main():
    here = Path(__file__).resolve().parent
    parser = argparse.ArgumentParser()
    parser.add_argument("--results", type=Path, default=here / "results")
    parser.add_argument("--readme", type=Path, nargs="?", const=here / "README.md")
    args = parser.parse_args()
    results = args.results

    peers_md = (results / "peers.md").read_text()
    ratios = read_ratios(results)
    strlen = read_strlen(peers_md)
    before_path = results / BEFORE
    before = read_ratio_table(before_path.read_text()) if before_path.exists() else {}
    costs, strategy = read_call_cost(results)
    scaling = [read_scaling(results / "scaling.md")] + [
        read_scaling(p) for p in sorted(results.glob("scaling-re2-*.md"))]

    t = Targets()
    speed_targets(t, ratios, before, strlen, costs)
    peer_targets(t, ratios)
    scaling_summary = scaling_targets(t, scaling)
    scratch_target(t, here.parent)

    # The JSON files hold every repetition and are not kept in git: what is
    # made from them is written beside them and read back from there.
    noise = spread(results)
    if noise:
        (results / "spread.txt").write_text(
            f"spread of a case's repetitions (max - min over median): median {noise[0]:.0%}, "
            f"largest {noise[1]:.0%}\n")
    if costs:
        (results / "call_cost.md").write_text(call_cost_table(costs, strategy))
    machine = (results / "machine.txt").read_text()
    if (results / "spread.txt").exists():
        machine += (results / "spread.txt").read_text()
    blocks = {
        "machine": "```\n" + machine + "```\n",
        "peers": peers_md,
        "call-cost": ((results / "call_cost.md").read_text() if (results / "call_cost.md").exists()
                      else "(no call_cost.json)\n"),
        "scaling-summary": scaling_summary,
        "scaling": (results / "scaling.md").read_text(),
        "targets": t.table(),
    }
    (results / "targets.md").write_text(t.table())
    if args.readme:
        replace_blocks(args.readme, blocks)
    print(t.table(), end="")


if __name__ == "__main__":
    main()
