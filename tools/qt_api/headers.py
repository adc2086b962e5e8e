"""Parses the installed Qt 5 headers with libclang into one translation unit."""

import os
import sys

try:
    import clang.cindex as cindex
except ImportError:  # Debian's python3-clang-14 lives outside other interpreters' paths
    sys.path.append("/usr/lib/python3/dist-packages")
    import clang.cindex as cindex

DEFAULT_QT_INCLUDE = "/usr/include/x86_64-linux-gnu/qt5"
LIBCLANG_CANDIDATES = [
    "/usr/lib/llvm-14/lib/libclang-14.so.1",
    "/usr/lib/x86_64-linux-gnu/libclang-14.so.1",
]
MODULE_DIRS = {"QtCore": "core", "QtGui": "gui", "QtWidgets": "widgets"}

_configured = False


def _configure():
    global _configured
    if _configured:
        return
    for candidate in LIBCLANG_CANDIDATES:
        if os.path.exists(candidate):
            cindex.Config.set_library_file(candidate)
            break
    _configured = True


def parse(qt_include):
    """The translation unit of <QtWidgets/QtWidgets> (which includes QtGui and
    QtCore). Exits with a one-line message on a parse error."""
    _configure()
    # The annotation marks the "signals:" and "slots:" sections for the model.
    args = ["-x", "c++", "-std=c++17", "-fPIC", "-DQT_NO_DEBUG",
            "-DQT_ANNOTATE_ACCESS_SPECIFIER(x)=__attribute__((annotate(#x)))",
            "-I" + qt_include] + ["-I" + os.path.join(qt_include, d) for d in MODULE_DIRS]
    source = "#include <QtWidgets/QtWidgets>\n"
    index = cindex.Index.create()
    unit = index.parse("qt_api.cpp", args=args, unsaved_files=[("qt_api.cpp", source)],
                       options=cindex.TranslationUnit.PARSE_SKIP_FUNCTION_BODIES)
    errors = [d for d in unit.diagnostics if d.severity >= cindex.Diagnostic.Error]
    if errors:
        sys.exit(f"error: libclang could not parse the Qt headers: {errors[0]}")
    return unit


def module_of_file(path, qt_include):
    """"core", "gui" or "widgets" for a header of that module, else None."""
    if path is None:
        return None
    rel = os.path.relpath(os.path.realpath(path), os.path.realpath(qt_include))
    top = rel.split(os.sep, 1)[0]
    return MODULE_DIRS.get(top)
