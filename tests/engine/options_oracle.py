#!/usr/bin/env python3
"""The search options against Python's re as the oracle.

Generated expressions and texts (non-ASCII letters, invalid bytes, line feeds)
are searched by the engine (options_probe, which also runs every search as
the plain algorithm and with the eager memo) and by Python's re:
  bytes mode:  a bytes pattern (ASCII) with IGNORECASE for -i;
  UTF-8 mode:  the text decoded with surrogateescape, so that each byte of an
               invalid sequence is one character of its own, character
               offsets turned back into byte offsets; IGNORECASE is then
               Unicode's folding, and the class escapes are written out as
               their ASCII sets, which keep their meaning under (?-i:...);
  multi-line:  MULTILINE; without it "$" is \\Z (Python's "$" also matches
               before a final line feed). DOTALL always: "." takes a line feed.
Every span must agree. Usage: options_oracle.py PROBE [CASES [SEED]].
"""
import random
import re
import subprocess
import sys

ICASE, UTF8, MULTILINE = 1, 2, 4

# The class escapes the generator writes, as ASCII sets (members as Python
# writes them inside brackets).
CLASS_SETS = {"w": "0-9A-Za-z_", "d": "0-9", "s": " \\t\\n\\r\\f\\v"}
META = ".*+?()[]|^$\\"

BYTE_LETTERS = [b"a", b"b", b"A", b"B", b"k", b"K", b"z", b"-", b" ", b"\n", b"0", b"_",
                b"\xc3", b"\xa9", b"\xe9", b"\xff"]
# Letters whose simple case folding and Python's agree: Kelvin sign, long s,
# the three sigmas, sharp s and its capital, and letters outside the BMP-free
# cases; plus characters of every UTF-8 length.
UTF8_LETTERS = ["a", "b", "A", "B", "k", "K", "s", "S", "\n", " ", "0", "_", "é", "É", "ß",
                "ẞ", "σ", "ς", "Σ", "\u212a", "ſ", "ж", "Ж", "€", "中", "😀", "ü", "Ü"]
# Bytes of no valid sequence, as texts may hold them: a lone continuation, a
# truncated two- and three-byte sequence, a byte never in UTF-8.
INVALID_PIECES = [b"\x80", b"\xc3", b"\xe2\x82", b"\xff", b"\xa9"]


class Mode:
    def __init__(self, options):
        self.options = options
        self.utf8 = bool(options & UTF8)

    def letters(self):
        return UTF8_LETTERS if self.utf8 else BYTE_LETTERS

    def char(self, rng):
        return rng.choice(self.letters())


# ---- expressions: a tree rendered twice ----------------------------------------

class Node:
    pass


class Lit(Node):
    def __init__(self, c):
        self.c = c  # str in UTF-8 mode, one-byte bytes otherwise

    def ours(self, mode):
        raw = self.c.encode() if mode.utf8 else self.c
        return (b"\\" + raw) if raw.decode("latin-1") in META else raw

    def py(self, mode):
        if mode.utf8:
            return re.escape(self.c)
        return "\\x%02x" % self.c[0]


class Any(Node):
    def ours(self, mode):
        return b"."

    def py(self, mode):
        return "."


class Escape(Node):
    def __init__(self, letter):
        self.letter = letter  # w d s W D S

    def ours(self, mode):
        return b"\\" + self.letter.encode()

    def py(self, mode):
        members = CLASS_SETS[self.letter.lower()]
        negate = "^" if self.letter.isupper() else ""
        return "(?-i:[%s%s])" % (negate, members)


class Set(Node):
    def __init__(self, items, negated):
        self.items = items  # (low, high) characters
        self.negated = negated

    def ours(self, mode):
        out = b"[" + (b"^" if self.negated else b"")
        for low, high in self.items:
            enc = (lambda c: c.encode()) if mode.utf8 else (lambda c: c)
            out += enc(low) if low == high else enc(low) + b"-" + enc(high)
        return out + b"]"

    def py(self, mode):
        def one(c):
            code = ord(c) if mode.utf8 else c[0]
            return "\\U%08x" % code if mode.utf8 else "\\x%02x" % code
        def span(low, high):
            # Python's ranges hold the surrogates that stand for stray bytes;
            # ours are ranges of characters, which no surrogate is.
            if mode.utf8 and ord(low) < 0xD800 and ord(high) > 0xDFFF:
                return one(low) + "-" + one("\ud7ff") + one("\ue000") + "-" + one(high)
            return one(low) if low == high else one(low) + "-" + one(high)
        body = "".join(span(l, h) for l, h in self.items)
        return "[" + ("^" if self.negated else "") + body + "]"


class Anchor(Node):
    def __init__(self, which):
        self.which = which

    def ours(self, mode):
        return self.which.encode()

    def py(self, mode):
        if self.which == "$" and not mode.options & MULTILINE:
            return "\\Z"
        return self.which


class Group(Node):
    def __init__(self, body):
        self.body = body

    def ours(self, mode):
        return b"(" + self.body.ours(mode) + b")"

    def py(self, mode):
        return "(" + self.body.py(mode) + ")"


class Repeat(Node):
    def __init__(self, atom, op):
        self.atom, self.op = atom, op

    def ours(self, mode):
        return self.atom.ours(mode) + self.op.encode()

    def py(self, mode):
        return self.atom.py(mode) + self.op


class Seq(Node):
    def __init__(self, parts):
        self.parts = parts

    def ours(self, mode):
        return b"".join(p.ours(mode) for p in self.parts)

    def py(self, mode):
        return "".join(p.py(mode) for p in self.parts)


class Alt(Node):
    def __init__(self, ways):
        self.ways = ways

    def ours(self, mode):
        return b"|".join(w.ours(mode) for w in self.ways)

    def py(self, mode):
        return "|".join(w.py(mode) for w in self.ways)


def usable_in_set(c, mode):
    raw = c.encode() if mode.utf8 else c
    return raw not in (b"]", b"^", b"-", b"\\", b"\n") and (mode.utf8 or c[0] < 0x80 or True)


def gen_set(rng, mode):
    pool = [c for c in mode.letters() if usable_in_set(c, mode)]
    items = []
    for _ in range(rng.randint(1, 3)):
        a, b = rng.choice(pool), rng.choice(pool)
        key = (lambda c: ord(c)) if mode.utf8 else (lambda c: c[0])
        if rng.random() < 0.4 and key(a) != key(b):
            items.append((min(a, b, key=key), max(a, b, key=key)))
        else:
            items.append((a, a))
    return Set(items, rng.random() < 0.35)


def gen_width_atom(rng, mode, depth):
    """An atom that always consumes a character, as a quantifier needs."""
    r = rng.random()
    if r < 0.45:
        return Lit(mode.char(rng))
    if r < 0.58:
        return Any()
    if r < 0.72:
        return gen_set(rng, mode)
    if r < 0.82:
        return Escape(rng.choice("wdsWDS"))
    if depth < 2:
        ways = [Seq([gen_width_piece(rng, mode, depth + 1) for _ in range(rng.randint(1, 3))])
                for _ in range(rng.randint(1, 2))]
        return Group(ways[0] if len(ways) == 1 else Alt(ways))
    return Lit(mode.char(rng))


def gen_width_piece(rng, mode, depth):
    atom = gen_width_atom(rng, mode, depth)
    return Repeat(atom, "+") if rng.random() < 0.2 else atom


def gen_piece(rng, mode, depth):
    r = rng.random()
    if r < 0.08:
        return Anchor(rng.choice("^$"))
    atom = gen_width_atom(rng, mode, depth)
    if rng.random() < 0.35:
        return Repeat(atom, rng.choice("*+?"))
    return atom


def gen_expression(rng, mode):
    ways = [Seq([gen_piece(rng, mode, 0) for _ in range(rng.randint(1, 4))])
            for _ in range(rng.choice([1, 1, 1, 2, 3]))]
    return ways[0] if len(ways) == 1 else Alt(ways)


def literal_chars(node, out):
    if isinstance(node, Lit):
        out.append(node.c)
    for child in getattr(node, "parts", []) + getattr(node, "ways", []):
        literal_chars(child, out)
    for name in ("body", "atom"):
        if hasattr(node, name):
            literal_chars(getattr(node, name), out)


def gen_text(rng, mode, tree):
    seeds = []
    literal_chars(tree, seeds)
    pieces = []
    for _ in range(rng.randint(0, 10)):
        r = rng.random()
        if seeds and r < 0.35:
            c = rng.choice(seeds)
            if mode.options & ICASE and rng.random() < 0.5:
                c = c.swapcase() if mode.utf8 else bytes([c[0] ^ 0x20]) if chr(c[0]).isalpha() else c
            pieces.append(c.encode() if mode.utf8 else c)
        elif mode.utf8 and r < 0.45:
            pieces.append(rng.choice(INVALID_PIECES))
        else:
            c = mode.char(rng)
            pieces.append(c.encode() if mode.utf8 else c)
    return b"".join(pieces)


# ---- the oracle -----------------------------------------------------------------

def python_answer(mode, pattern, text):
    flags = re.DOTALL
    if mode.options & ICASE:
        flags |= re.IGNORECASE
    if mode.options & MULTILINE:
        flags |= re.MULTILINE
    if mode.utf8:
        decoded = text.decode("utf-8", "surrogateescape")
        offsets = [0]
        for ch in decoded:
            width = 1 if 0xDC80 <= ord(ch) <= 0xDCFF else len(ch.encode())
            offsets.append(offsets[-1] + width)
        found = re.compile(pattern, flags).search(decoded)
        to_bytes = lambda i: offsets[i]
    else:
        found = re.compile(pattern.encode("latin-1"), flags).search(text)
        to_bytes = lambda i: i
    if found is None:
        return "N"
    spans = []
    for g in range(found.re.groups + 1):
        s, e = found.span(g)
        spans.append("-1,-1" if s < 0 else "%d,%d" % (to_bytes(s), to_bytes(e)))
    return " ".join(spans)


# Cases written out for what they show (texts as UTF-8, or bytes); the
# oracle decides their answers too.
FIXED = [
    (UTF8, "é+", "xééé"), (UTF8, "caf.", "café"), (UTF8, "[à-ü]+", "Zürich"),
    (UTF8, "[^a]", "é"), (UTF8, "\\W", "€x"), (UTF8, ".", b"\x80a"), (UTF8, "a.b", b"a\xc3b"),
    (UTF8, "[^x]y", b"\xe2\x82y"), (UTF8, "..", "é"), (UTF8, "\\D+", "é1"),
    (ICASE, "hello", "say HeLLo"), (ICASE, "[a-c]+", "xAbC"), (ICASE, "[^a]", "A"),
    (ICASE, "x\\w", "Xy"), (ICASE | UTF8, "straße", "STRAẞE"), (ICASE | UTF8, "σ+", "ΣςΣ"),
    (ICASE | UTF8, "k", "\u212a"), (ICASE | UTF8, "[a-z]+", "\u212aſ"),
    (ICASE | UTF8, "\\w", "\u212a"), (ICASE | UTF8, "é", "É"), (ICASE | UTF8, "[^é]", "É"),
    (MULTILINE, "^b", "a\nb"), (MULTILINE, "a$", "a\nb"), (MULTILINE, "^$", "a\n\nb"),
    (MULTILINE, "$", "ab\n"), (0, "a$", "a\n"), (MULTILINE, "^(x+)$", "ab\nxx\n"),
    (ICASE | MULTILINE, "^ABC$", "x\nabc\ny"), (UTF8 | MULTILINE, "^.$", "é\nü"),
]


def to_line(options, expression, text):
    hexed = lambda b: b.hex() if b else "-"
    return "%d %s %s\n" % (options, hexed(expression), hexed(text))


def main():
    probe = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 4000
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 21
    rng = random.Random(seed)
    cases = []  # (mode, our expression, python pattern, text)
    for options, expression, text in FIXED:
        mode = Mode(options)
        ours = expression.encode() if mode.utf8 else expression.encode("latin-1")
        pattern = (expression.replace("\\W", "(?-i:[^0-9A-Za-z_])")
                   .replace("\\w", "(?-i:[0-9A-Za-z_])").replace("\\D", "[^0-9]"))
        if "$" in pattern and not options & MULTILINE:
            pattern = pattern.replace("$", "\\Z")
        raw = text if isinstance(text, bytes) else text.encode()
        cases.append((mode, ours, pattern, raw))
    for _ in range(count):
        mode = Mode(rng.randrange(8))
        tree = gen_expression(rng, mode)
        cases.append((mode, tree.ours(mode), tree.py(mode), gen_text(rng, mode, tree)))
    feed = "".join(to_line(m.options, ours, text) for m, ours, _, text in cases)
    answers = subprocess.run([probe], input=feed.encode(), stdout=subprocess.PIPE,
                             check=True).stdout.decode().splitlines()
    if len(answers) != len(cases):
        print("probe answered %d of %d cases" % (len(answers), len(cases)))
        return 1
    failures = 0
    for (mode, ours, pattern, text), answer in zip(cases, answers):
        expected = python_answer(mode, pattern, text)
        if answer != expected:
            failures += 1
            if failures <= 25:
                print("options %d expression %r (python %r) text %r: ours %s, python %s"
                      % (mode.options, ours, pattern, text, answer, expected))
    print("%d passed, %d failed" % (len(cases) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
