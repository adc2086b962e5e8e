#!/usr/bin/env python3
"""Checks that each folder includes only the folders below it.

The client library is layered base < protocol < {transport, callbacks,
launch} < toolkit; programs (app/, examples/) see only the public headers
of include/vorn/. The host is layered {host/server, host/process} <
host/routing < host/callbacks < host/operations (with the dispatch generated
into host/generated/) < host/ itself (the router and the entry point), on
protocol/. Every quoted #include of a source file is matched against that
order, and every public header (vorn/...) against the ones its layer names.

Usage: tools/check_layers.py [--root DIR] [--graph]
  --graph  prints the folder graph (who includes whom, with counts) instead
           of only the violations.
Exit status 1 when some include goes the wrong way, or a source file lies in
a folder of host/ that is no layer.
"""

import argparse
import collections
import os
import re
import sys

# Folder -> what its sources may include besides their own folder: a folder
# (all of its headers), or one header ("protocol/protocol_constants.h",
# "vorn/console.h"). "include" is the whole public surface; a layer that is
# not the surface's own names the public headers it uses, one by one.
ALLOWED = {
    "base": {"vorn/console.h", "vorn/status.h"},
    "protocol": {"base", "vorn/console.h", "vorn/error.h", "vorn/pending_handle.h", "vorn/proxy.h",
                 "vorn/proxy_classes.h", "vorn/status.h", "vorn/value.h"},
    "transport": {"base", "protocol", "vorn/console.h", "vorn/status.h", "vorn/value.h"},
    "callbacks": {"base", "protocol", "vorn/console.h", "vorn/proxy.h", "vorn/status.h", "vorn/value.h"},
    # launch uses protocol_constants.h alone (the port, the callback marker).
    "launch": {"base", "protocol/protocol_constants.h", "vorn/console.h", "vorn/host_settings.h",
               "vorn/status.h"},
    # The toolkit implements the public surface.
    "toolkit": {"base", "protocol", "transport", "callbacks", "launch", "include"},
    "include": set(),
    "app": {"include"},
    "examples": {"include"},
    # The host, bottom up. Its lines go out through whole-line console output.
    "host/server": {"protocol", "vorn/console.h"},
    "host/process": set(),
    # The restricted-class list is generated data with no includes of its
    # own; the wire-class rule below the dispatch reads it.
    "host/routing": {"protocol", "vorn/console.h", "host/generated/restricted_classes.h"},
    "host/callbacks": {"protocol", "host/server", "host/routing"},
    "host/operations": {"protocol", "host/server", "host/routing", "host/callbacks"},
    # The generated dispatch calls the operations' support; the operations
    # reach the generated tables only through their own declarations.
    "host/generated": {"host/routing", "host/callbacks", "host/operations"},
    # host/ itself: the router, which ties the layers together, and main.cpp.
    "host": {"protocol", "host/server", "host/process", "host/routing", "host/callbacks",
             "host/operations", "vorn/console.h"},
}
INCLUDE_RE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = (".h", ".cpp")


def layer_of(path):
    """The layer a repository path (a file or an include) belongs to: the
    longest folder of ALLOWED that holds it; None outside every layer."""
    best = None
    for folder in ALLOWED:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def folder_of_include(path, including_folder):
    """The layer an include names; a bare name stays in its own folder."""
    if path.startswith("vorn/"):
        return "include"
    if "/" not in path:
        return including_folder
    return layer_of(path) or path.split("/", 1)[0]


def split_layers(folder):
    """Layers nested in `folder` (host/ -> host/server, ...): a subfolder of
    such a folder must be a layer itself, or its files would take the
    permissions of the folder around it."""
    return {f for f in ALLOWED if f.startswith(folder + "/")}


def may_include(folder, included, target):
    """Whether a source of `folder` may include `included`, in layer `target`."""
    allowed = ALLOWED[folder]
    return target == folder or target in allowed or included in allowed


def collect(root):
    """(edges, wrong): include counts between layers, and one line for each
    include that goes the wrong way and each file outside every layer."""
    edges = collections.Counter()
    wrong = []
    for folder in sorted(ALLOWED):
        nested = split_layers(folder)
        top = os.path.join(root, folder)
        for directory, subdirectories, files in os.walk(top):
            relative_dir = os.path.relpath(directory, root).replace(os.sep, "/")
            if directory != top and layer_of(relative_dir + "/") != folder:
                subdirectories[:] = []  # a nested layer, walked as its own folder
                continue
            subdirectories.sort()  # the same order of lines on every file system
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root)
                if nested and directory != top:
                    wrong.append(f"no layer: {relative} lies in {relative_dir}/, which is none of "
                                 f"{', '.join(sorted(nested))}")
                    continue
                with open(path, encoding="utf-8", errors="replace") as fh:
                    text = fh.read()
                for included in INCLUDE_RE.findall(text):
                    target = folder_of_include(included, folder)
                    if target == folder:
                        continue
                    edges[(folder, target)] += 1
                    if not may_include(folder, included, target):
                        wrong.append(f"wrong direction: {relative} includes \"{included}\"")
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
        print(line, file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
