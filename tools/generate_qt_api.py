#!/usr/bin/env python3
"""Generates the toolkit's served API from the installed Qt 5 headers.

Reads <QtWidgets/QtWidgets> with libclang (Debian's python3-clang-14), builds
the model of tools/qt_api/model.py over the classes of QtCore, QtGui and
QtWidgets, and writes

  include/vorn/proxy_classes.h, protocol/proxy_registry_data.cpp
                         the class registry: the proxy kinds and their table
  host/generated/      the host's dispatch: functions and tables, and the
                         classes it never hands out
  include/vorn/qt/Q*.h   the program's typed API, one header per class
  toolkit/generated/     its definitions
  docs/generated_coverage.md  what is served and what is skipped, and why
  tests/fuzz/uihost_call.dict the operation names, for the host fuzzer
  tests/fuzz/toolkit_table.json the classes, members and argument kinds,
                         for the toolkit fuzzer

Usage: tools/generate_qt_api.py [--qt-include DIR] [--out-dir DIR]
The output depends only on the headers and the policy: a rerun gives the
same bytes; only files whose text changed are rewritten, and generated files
it no longer writes are removed.
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from qt_api import (emit_client, emit_coverage, emit_fuzz_dictionary, emit_fuzz_table,  # noqa: E402
                    emit_host, emit_registry, enums, headers, model)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def write_if_changed(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        with open(path, encoding="utf-8") as fh:
            if fh.read() == text:
                return False
    with open(path, "w", encoding="utf-8") as fh:
        fh.write(text)
    return True


# Folders whose generated files the generator owns: a file there that starts
# with the banner and is no longer written is stale, and goes.
OWNED_FOLDERS = ["host/generated", "toolkit/generated", "include/vorn/qt"]


def remove_stale(out_dir, files):
    removed = []
    for folder in OWNED_FOLDERS:
        path = os.path.join(out_dir, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            relative = f"{folder}/{name}"
            if relative in files:
                continue
            with open(os.path.join(path, name), encoding="utf-8", errors="replace") as fh:
                if not fh.readline().startswith(emit_host.BANNER.strip()):
                    continue  # written by hand (include/vorn/qt/remote_object.h)
            os.remove(os.path.join(path, name))
            removed.append(relative)
    return removed


def build_model(qt_include):
    unit = headers.parse(qt_include)
    enums.register(unit)  # the enums' names, for the typed API
    return model.build(unit, qt_include)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--qt-include", default=headers.DEFAULT_QT_INCLUDE)
    parser.add_argument("--out-dir", default=ROOT)
    options = parser.parse_args()
    started = time.monotonic()
    classes = build_model(options.qt_include)
    files = {}
    files.update(emit_registry.emit(classes))
    files.update(emit_host.emit(classes))
    files.update(emit_client.emit(classes))
    files.update(emit_coverage.emit(classes))
    files.update(emit_fuzz_dictionary.emit(classes))
    files.update(emit_fuzz_table.emit(classes))
    changed = [p for p, text in sorted(files.items())
               if write_if_changed(os.path.join(options.out_dir, p), text)]
    changed += remove_stale(options.out_dir, files)
    size = sum(len(t) for p, t in files.items() if p.startswith("host/"))
    print(f"generated {len(files)} files ({size} bytes of host code), {len(changed)} changed, "
          f"in {time.monotonic() - started:.1f} s")


if __name__ == "__main__":
    main()
