#!/usr/bin/env python3
"""Writes a deterministic, source-like text with tab indentation to a file.

Usage: make_source_text.py OUTPUT SIZE_IN_BYTES
"""
import argparse
import random

WORDS = ("int", "char", "return", "if", "else", "for", "while", "static", "const", "void",
         "count", "buffer", "length", "index", "value", "result", "next", "table", "entry",
         "name", "size", "offset", "line", "column", "piece", "stream", "handle", "error")
PUNCT = (" = ", " + ", " - ", " * ", ", ", "(", ")", "[", "]", " == ", " < ", "; ", "->")


def make_line(rng):
    depth = rng.randrange(0, 6)
    kind = rng.random()
    if kind < 0.12:
        return ""
    if kind < 0.2:
        return "\t" * depth + "}"
    parts = []
    for _ in range(rng.randrange(1, 9)):
        parts.append(rng.choice(WORDS))
        parts.append(rng.choice(PUNCT))
    text = "\t" * depth + "".join(parts).rstrip()
    if rng.random() < 0.3:  # aligned trailing comment
        text += "\t" * rng.randrange(1, 4) + "/* " + " ".join(rng.sample(WORDS, 4)) + " */"
    return text[:200]


def byte_count(word):
    size = int(word)
    if size < 0:
        raise ValueError(word)
    return size


def main():
    parser = argparse.ArgumentParser(
        description="Writes a deterministic, source-like text with tab indentation to OUTPUT.")
    parser.add_argument("output", metavar="OUTPUT", help="the file to write")
    parser.add_argument("size", metavar="SIZE_IN_BYTES", type=byte_count,
                        help="how many bytes to write")
    args = parser.parse_args()
    path, size = args.output, args.size
    rng = random.Random(20240601)
    # 50,000 lines (38,262 of them distinct), made once and drawn from again and again,
    # keep generation fast.
    lines = [make_line(rng) + "\n" for _ in range(50000)]
    block = "".join(lines).encode()
    with open(path, "wb") as out:
        written = 0
        while written < size:
            start = rng.randrange(0, len(block) // 2)
            start = block.index(b"\n", start) + 1
            chunk = block[start:start + min(size - written, len(block) // 2)]
            out.write(chunk)
            written += len(chunk)


if __name__ == "__main__":
    main()
