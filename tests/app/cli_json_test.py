#!/usr/bin/env python3
"""fennick-cli --json read by Python's own JSON parser: a span's text is the
text's bytes at the span's offsets as Python decodes them with the
"surrogateescape" handler: well-formed UTF-8 as its characters, any other
byte 0xNN as the lone surrogate U+DCNN, which gives the byte back.

cli_json_test.py FENNICK_CLI"""

import json
import random
import subprocess
import sys


def results(cli, arguments, text):
    done = subprocess.run([cli, "--json"] + arguments + ["--", text], capture_output=True,
                          timeout=60)
    # The output is well-formed UTF-8 whatever the text: strict decoding.
    lines = done.stdout.decode("utf-8").split("\n")
    return [json.loads(line) for line in lines if line]


def check_spans(cli, arguments, text, failures):
    for result in results(cli, arguments, text):
        for span in result.get("spans", []):
            if span["text"] is None:
                continue
            bytes_ = text[span["start"]:span["end"]]
            if span["text"] != bytes_.decode("utf-8", "surrogateescape"):
                failures.append("%r %r: span %r, not %r" % (arguments, text, span, bytes_))


def main():
    cli = sys.argv[1]
    failures = []
    # Characters as themselves.
    for text, expected in [
        (b"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", ["caf\u00e9", "\u20ac", "\U0001F600"]),
        (b"\xc2\x80 \xf4\x8f\xbf\xbf", ["\x80", "\U0010FFFF"]),
    ]:
        got = [r["spans"][0]["text"] for r in results(cli, ["--all", "[^ ]+"], text)]
        if got != expected:
            failures.append("%r: %r, not %r" % (text, got, expected))
    # Bytes that are no UTF-8: each a surrogate of its own, never a character.
    for text in [b"\xe9", b"\xc0\xaf", b"\xed\xa0\x80", b"\xf4\x90\x80\x80", b"a\xe2\x82",
                 b"\xe2\x82z\xc3\xa9"]:
        spans = results(cli, [".*"], text)[0]["spans"]
        decoded = spans[0]["text"]
        if decoded != text.decode("utf-8", "surrogateescape"):
            failures.append("%r reads as %r" % (text, decoded))
    # Any bytes at all, and spans that cut sequences apart.
    generator = random.Random(20)
    for _ in range(60):
        text = bytes(generator.choice([generator.randrange(1, 256), 0xC3, 0xA9, 0xE2, 0x82, 0x41])
                     for _ in range(generator.randrange(0, 40)))
        check_spans(cli, [".*"], text, failures)
        check_spans(cli, ["--all", "(.)(.)?"], text, failures)
    for failure in failures:
        print(failure)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
