#!/usr/bin/env python3
"""Runs every console example of the README and compares what it prints, so
that the README cannot go stale. A `$ ` line is a command, run by bash in a
folder of its own block with fennick-cli first on PATH; the lines after it,
up to the next command or the block's end, are its output (standard output
and standard error as a terminal shows them together). A bare `fennick-cli`
is the interactive workbench: it runs on a pseudo-terminal and is typed what
follows each prompt in the transcript (`^D`, as the terminal echoes it, is
Ctrl-D).

readme_examples_test.py README FENNICK_CLI"""

import os
import pty
import re
import select
import subprocess
import sys
import tempfile
import termios
import time

# The time a search took changes from run to run: its figure is not compared.
VARYING = [(re.compile(r"^(stats: time )[0-9.]+( ms)$"), r"\1#\2")]
PROMPTS = ("Regular Expression: ", "Match: ")
CTRL_D_SHOWN = "^D"
# Long enough for the slowest example on a loaded machine; a hang still ends.
TIMEOUT_S = 60
ANSI = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]")


def examples(readme):
    """(line number, command, expected lines) for each command, by block."""
    blocks, block, command = [], None, None
    with open(readme, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if block is None:
                if line == "```console":
                    block = []
                continue
            if line == "```":
                blocks.append(block)
                block = None
            elif line.startswith("$ "):
                command = (number, line[2:], [])
                block.append(command)
            elif command is not None:
                command[2].append(line)
    return blocks


def normalised(lines):
    out = []
    for line in lines:
        for pattern, replacement in VARYING:
            line = pattern.sub(replacement, line)
        out.append(line)
    return out


def run_plain(command, folder, env):
    done = subprocess.run(["bash", "-c", command], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT_S)
    return done.stdout.decode("utf-8", "replace").split("\n")[:-1] if done.stdout else []


def typed_lines(expected):
    """What the person typed, read from the transcript's prompt lines."""
    typed = []
    for line in expected:
        for prompt in PROMPTS:
            if line.startswith(prompt):
                answer = line[len(prompt):]
                typed.append("\x04" if answer == CTRL_D_SHOWN else answer + "\r")
    return typed


def reads_keys(fd):
    """True once the line editor has the terminal in its key-by-key mode."""
    return not termios.tcgetattr(fd)[3] & termios.ICANON


def run_on_terminal(command, expected, folder, env):
    typed = typed_lines(expected)
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execve("/bin/bash", ["bash", "-c", command], env)
    out, asked, deadline = b"", 0, time.monotonic() + TIMEOUT_S
    while time.monotonic() < deadline:
        shown = out.decode("utf-8", "replace")
        prompts = sum(shown.count(p) for p in PROMPTS)
        if asked < len(typed) and prompts > asked and reads_keys(master):
            os.write(master, typed[asked].encode())
            asked += 1
            continue
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the program ended: the terminal is closed
                break
            if not chunk:
                break
            out += chunk
    os.waitpid(pid, 0)
    text = ANSI.sub("", out.decode("utf-8", "replace")).replace("\r", "")
    return text.split("\n")[:-1] if text.endswith("\n") else text.split("\n")


def main():
    readme, cli = sys.argv[1], os.path.abspath(sys.argv[2])
    failures = 0
    count = 0
    with tempfile.TemporaryDirectory() as home:
        env = {"PATH": os.path.dirname(cli) + ":/usr/bin:/bin", "HOME": home,
               "XDG_STATE_HOME": home + "/state", "TERM": "xterm", "LC_ALL": "C.UTF-8"}
        for index, block in enumerate(examples(readme)):
            folder = os.path.join(home, "block%d" % index)
            os.mkdir(folder)
            for number, command, expected in block:
                count += 1
                interactive = re.fullmatch(r"(\w+=\S* )*fennick-cli", command) is not None
                if interactive:
                    got = run_on_terminal(command, expected, folder, env)
                else:
                    got = run_plain(command, folder, env)
                if normalised(got) != normalised(expected):
                    failures += 1
                    print("README line %d: $ %s" % (number, command))
                    print("  README shows:\n    " + "\n    ".join(expected))
                    print("  the program prints:\n    " + "\n    ".join(got))
    print("readme examples: %d commands, %d differ" % (count, failures))
    return 1 if failures or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
