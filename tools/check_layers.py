#!/usr/bin/env python3
"""Checks that each folder includes only the folders below it.

The client library is layered base < protocol < {transport, callbacks,
launch} < toolkit; programs (app/, examples/) see only the public headers
of include/vorn/; host/ builds on base and protocol. Every quoted
#include of a source file is matched against that order.

Usage: tools/check_layers.py [--root DIR] [--graph]
  --graph  prints the folder graph (who includes whom, with counts) instead
           of only the violations.
Exit status 1 when some include goes the wrong way.
"""

import argparse
import collections
import os
import re
import sys

# Folder -> the folders its sources may include (besides itself).
ALLOWED = {
    "base": {"include"},
    "protocol": {"base", "include"},
    "transport": {"base", "protocol", "include"},
    "callbacks": {"base", "protocol", "include"},
    # launch uses protocol_constants.h alone (the port, the callback marker).
    "launch": {"base", "include", "protocol/protocol_constants.h"},
    "toolkit": {"base", "protocol", "transport", "callbacks", "launch", "include"},
    "include": set(),
    "app": {"include"},
    "examples": {"include"},
    "host": {"base", "protocol", "include"},
}
INCLUDE_RE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = (".h", ".cpp")


def folder_of_include(path, including_folder):
    """The top folder an include names; a bare name stays in its own folder."""
    if path.startswith("vorn/"):
        return "include"
    head = path.split("/", 1)[0]
    return head if "/" in path else including_folder


def collect(root):
    edges = collections.Counter()
    wrong = []
    for folder in sorted(ALLOWED):
        top = os.path.join(root, folder)
        for directory, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8", errors="replace") as fh:
                    text = fh.read()
                for included in INCLUDE_RE.findall(text):
                    target = folder_of_include(included, folder)
                    if target == folder:
                        continue
                    edges[(folder, target)] += 1
                    if target not in ALLOWED[folder] and included not in ALLOWED[folder]:
                        wrong.append(f"{os.path.relpath(path, root)} includes \"{included}\"")
    return edges, wrong


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--graph", action="store_true")
    args = parser.parse_args()
    edges, wrong = collect(args.root)
    if args.graph:
        for (source, target), count in sorted(edges.items()):
            print(f"{source} -> {target} ({count})")
    for line in wrong:
        print(f"wrong direction: {line}", file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
