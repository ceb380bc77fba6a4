#!/usr/bin/env python3
"""Runs the commands the documents show and compares their output.

Which blocks run: in a Markdown document, an indented code block (lines
indented by four spaces, after a blank line) runs when its first line starts
with "$ ". Every other block (build commands, usage lines, code) is only text.
In the manual page, every .EX/.EE block of the EXAMPLES section whose first
line starts with "$ " runs. A document or page with no block to run is an
error, so that examples dropped from it do not pass unnoticed.

How a block reads (the transcript form of cram, which runs it):
    $ command               a command, run by bash
    > more                  the command goes on (a continued line)
    output                  what the command prints, standard output and
                            standard error together, in the order printed
    [N]                     the command exited with status N (shown only
                            when N is not 0)
An empty line inside a block, with more block lines after it, is an empty
output line. A line of output that changes from build to build (a build ID,
a digest) is shown as one run printed it, and matched by a regular
expression given in an HTML comment right after the block, which a reader of
the rendered document does not see:

    <!-- output patterns
    build id         [0-9a-f]{40}
    -->

Each pattern stands for the shown output lines it matches whole, and must
match one. A shown line ending in one of cram's own markers ((re), (glob),
(esc), (no-eol)) is refused: the reader would see the marker. Each block runs in a fresh folder holding build/default/qvohost
and build/default/qvowupif.so (links to the files of the build under test),
with a folder holding the same two first on PATH, so "build/default/qvohost"
and a bare "qvohost" both run the build under test, whatever its preset.
The locale is C and TZ is GMT (cram's settings); QVO_MODULE is unset.

usage: run_docs.py --cram CRAM --qvohost PATH --module PATH
                   [--man PAGE]... [DOCUMENT]...
Exits 0 when every block gives its shown output, 1 when one does not, 77
(skipped) when cram is not installed, 2 when the runner itself cannot work
(no such file, a document or page with nothing to run, a shown marker, a
pattern that matches no shown line).
"""

import argparse
import gzip
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

INDENT = "    "
PATTERNS_OPEN = "<!-- output patterns"
PATTERNS_CLOSE = "-->"
CRAM_MARKER = re.compile(r" \((re|glob|esc|no-eol)\)$")
SKIPPED = 77  # the exit status ctest takes as "skipped" (SKIP_RETURN_CODE)


def refuse(message):
    """Ends the run: the runner cannot work with what a document holds."""
    print(f"run_docs: {message}", file=sys.stderr)
    sys.exit(2)


class Block:
    def __init__(self, source, line, lines):
        self.source = source  # document name, for messages
        self.line = line  # line number of the block's first line
        self.lines = lines  # the block's lines, without the indentation
        self.patterns = []  # regular expressions for output lines that change


def patterns_after(text, i, path):
    """The output patterns of a comment starting at text[i], if one does."""
    if not text[i].startswith(PATTERNS_OPEN):
        return []
    patterns = []
    for line in text[i + 1:]:
        if line.strip() == PATTERNS_CLOSE:
            return patterns
        patterns.append(line)
    refuse(f"{path}:{i + 1}: an output patterns comment without its end")


def markdown_blocks(path):
    """Indented code blocks of a Markdown file, blank lines inside kept."""
    with open(path, encoding="utf-8") as f:
        text = f.read().split("\n")
    blocks = []
    i = 0
    previous_blank = True
    while i < len(text):
        line = text[i]
        if previous_blank and line.startswith(INDENT) and line.strip():
            start = i
            lines = []
            while i < len(text):
                if text[i].startswith(INDENT):
                    lines.append(text[i][len(INDENT):])
                elif not text[i].strip():
                    lines.append("")
                else:
                    break
                i += 1
            while lines and not lines[-1]:
                lines.pop()
            block = Block(os.path.basename(path), start + 1, lines)
            if i < len(text):
                block.patterns = patterns_after(text, i, path)
            blocks.append(block)
            previous_blank = True
            continue
        previous_blank = not line.strip()
        i += 1
    return blocks


# roff special characters and strings that may stand in an example.
ROFF_NAMES = {
    "aq": "'", "dq": '"', "ga": "`", "ti": "~", "ha": "^", "rs": "\\",
    "hy": "-", "mi": "-", "en": "-", "em": "--", "lq": '"', "rq": '"',
    "oq": "'", "cq": "'", "at": "@", "sh": "#", "Do": "$", "sl": "/",
    "ba": "|", "lB": "[", "rB": "]", "lC": "{", "rC": "}", "la": "<",
    "ra": ">", "Aq": "'", "Dq": '"', "Tl": "~", "Ha": "^",
}
ROFF_ESCAPE = re.compile(
    r"\\(\((..)|\[([^\]]*)\]|\*\((..)|\*\[([^\]]*)\]|\*(.)"
    r"|f\((..)|f\[[^\]]*\]|f(.)|(.))"
)


def unescape_roff(line):
    """The text a roff line shows, for the escapes an example uses."""

    def one(m):
        name = m.group(2) or m.group(3) or m.group(4) or m.group(5) or m.group(6)
        if name is not None:
            if name not in ROFF_NAMES:
                raise ValueError(f"unknown roff character or string \\{m.group(1)}")
            return ROFF_NAMES[name]
        if m.group(0).startswith("\\f"):
            return ""  # a font change
        c = m.group(9)
        simple = {"-": "-", "e": "\\", "\\": "\\", "&": "", " ": " ", "~": " ",
                  "0": " ", "|": "", "^": "", "'": "'", "`": "`", "%": "",
                  ".": ".", "c": ""}
        if c not in simple:
            raise ValueError(f"unknown roff escape \\{c}")
        return simple[c]

    return ROFF_ESCAPE.sub(one, line)


def man_blocks(path):
    """The .EX/.EE blocks of the EXAMPLES section of a manual page."""
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", encoding="utf-8") as f:
        text = f.read().split("\n")
    blocks = []
    in_examples = False
    current = None
    for number, line in enumerate(text, 1):
        if line.startswith(".SH"):
            title = line[3:].strip().strip('"').upper()
            in_examples = title == "EXAMPLES"
            continue
        if not in_examples:
            continue
        if line.startswith(".EX"):
            current = Block(os.path.basename(path), number + 1, [])
        elif line.startswith(".EE"):
            if current is not None:
                blocks.append(current)
            current = None
        elif current is not None and not line.startswith((".", "'")):
            try:
                current.lines.append(unescape_roff(line))
            except ValueError as e:
                raise SystemExit(f"{path}:{number}: {e}")
    return blocks


def runs(block):
    return bool(block.lines) and block.lines[0].startswith("$ ")


def cram_lines(block):
    """The block's lines for cram: an output line that a pattern matches whole
    becomes that pattern, marked as a regular expression."""
    where = f"{block.source} block at line {block.line}"
    unused = set(block.patterns)
    lines = []
    for line in block.lines:
        if line.startswith(("$ ", "> ")):
            lines.append(line)
            continue
        if CRAM_MARKER.search(line):
            refuse(f"{where}: shows cram's marker in '{line}'; "
                   f"give the line a pattern in an '{PATTERNS_OPEN}' comment")
        pattern = next((p for p in block.patterns if re.fullmatch(p, line)), None)
        if pattern is None:
            lines.append(line)
        else:
            unused.discard(pattern)
            lines.append(pattern + " (re)")
    if unused:
        refuse(f"{where}: no shown line matches the pattern '{sorted(unused)[0]}'")
    return lines


def transcript(blocks, sandbox):
    """A cram test file running the blocks, each from a fresh folder."""
    out = []
    for n, block in enumerate(blocks):
        folder = os.path.join(sandbox, f"block{n}")
        out.append(f"{block.source} line {block.line}:")
        out.append(INDENT + "$ cd " + shlex.quote(folder))
        out.extend((INDENT + line) if line else INDENT for line in cram_lines(block))
        out.append("")
    return "\n".join(out)


def make_sandbox(root, count, qvohost, module):
    """A folder per block with the build under test in build/default, and
    bin/ with qvohost for PATH."""
    for folder in [os.path.join(root, f"block{n}", "build", "default") for n in range(count)] + [
        os.path.join(root, "bin")
    ]:
        os.makedirs(folder)
        os.symlink(qvohost, os.path.join(folder, "qvohost"))
        os.symlink(module, os.path.join(folder, "qvowupif.so"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cram", default="")
    parser.add_argument("--qvohost", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--man", action="append", default=[])
    parser.add_argument("documents", nargs="*")
    args = parser.parse_args()

    cram = shutil.which(args.cram) if args.cram else None
    if not cram:
        print("run_docs: skipped: cram is not installed; to run the documents' commands: "
              "apt-get install python3-cram", file=sys.stderr)
        return SKIPPED

    sources = [(d, markdown_blocks) for d in args.documents] + [(m, man_blocks) for m in args.man]
    with tempfile.TemporaryDirectory(prefix="qvo-docs.") as work:
        tests = []
        for index, (path, extract) in enumerate(sources):
            if not os.path.isfile(path):
                print(f"run_docs: {path}: no such file", file=sys.stderr)
                return 2
            blocks = [b for b in extract(path) if runs(b)]
            print(f"{path}: {len(blocks)} blocks to run", flush=True)
            if not blocks:
                print(f"run_docs: {path}: no block to run", file=sys.stderr)
                return 2
            name = f"{index}-{os.path.basename(path)}"
            sandbox = os.path.join(work, "run", name)
            make_sandbox(sandbox, len(blocks), os.path.abspath(args.qvohost),
                         os.path.abspath(args.module))
            test = os.path.join(work, name + ".t")
            with open(test, "w", encoding="utf-8") as f:
                f.write(transcript(blocks, sandbox))
            tests.append((test, sandbox))
        status = 0
        for test, sandbox in tests:
            env = dict(os.environ)
            env.pop("QVO_MODULE", None)
            env["PATH"] = os.pathsep.join(
                [os.path.join(sandbox, "bin"), env.get("PATH", "")])
            result = subprocess.run(
                [cram, "--shell=/bin/bash", f"--indent={len(INDENT)}", "-v", test], env=env)
            status = status or (1 if result.returncode else 0)
    return status


if __name__ == "__main__":
    sys.exit(main())
