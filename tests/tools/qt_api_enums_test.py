#!/usr/bin/env python3
"""Qt's enumerations in the generator: the values read from Qt's headers are
Qt's, each flags typedef is found over its enum, and the emitted headers
declare them under Qt's names in the wrappers' scopes."""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import generate_qt_api  # noqa: E402
from qt_api import emit_client, emit_enums, enums, headers, kinds  # noqa: E402

CLASSES = generate_qt_api.build_model(headers.DEFAULT_QT_INCLUDE)
FILES = emit_client.emit(CLASSES)


def value(qt_enum, name):
    return dict(enums.TABLE[qt_enum].constants)[name]


class EnumValues(unittest.TestCase):
    def test_values_are_qts(self):
        cases = [
            ("Qt::AlignmentFlag", "AlignCenter", 0x84),
            ("Qt::AlignmentFlag", "AlignLeft", 0x1),
            ("Qt::WindowType", "Dialog", 0x3),
            ("Qt::WindowType", "MSWindowsFixedSizeDialogHint", 0x100),
            ("Qt::Key", "Key_Escape", 0x01000000),
            ("QKeySequence::StandardKey", "Quit", 65),
            ("QFont::Weight", "Bold", 75),
            ("QMessageBox::StandardButton", "Yes", 0x4000),
            ("QMessageBox::StandardButton", "No", 0x10000),
            ("QIcon::Mode", "Normal", 0),
            ("QIcon::State", "Off", 1),
            ("QCalendar::System", "Julian", 8),
        ]
        for qt_enum, name, expected in cases:
            with self.subTest(qt_enum=qt_enum, name=name):
                self.assertEqual(value(qt_enum, name), expected)

    def test_flags_typedefs_and_kinds(self):
        alignment = enums.TABLE["Qt::AlignmentFlag"]
        self.assertEqual((alignment.flags, alignment.scoped, alignment.underlying),
                         ("Alignment", False, "unsigned int"))
        self.assertEqual(enums.TABLE["QMessageBox::StandardButton"].flags, "StandardButtons")
        self.assertEqual(enums.TABLE["QFont::Weight"].flags, "")
        self.assertTrue(enums.TABLE["QCalendar::System"].scoped)
        # Values in Qt's order, aliases kept: AlignLeading is AlignLeft.
        self.assertEqual(alignment.constants[:2], [("AlignLeft", 1), ("AlignLeading", 1)])

    def test_only_public_enums_are_named(self):
        # QAbstractItemView's CursorAction and State are protected.
        self.assertIn("QAbstractItemView::ScrollHint", enums.TABLE)
        self.assertNotIn("QAbstractItemView::CursorAction", enums.TABLE)
        self.assertNotIn("QAbstractItemView::State", enums.TABLE)


class EmittedEnums(unittest.TestCase):
    def test_headers_declare_the_values_in_their_scopes(self):
        cases = [
            ("include/vorn/qt/Qt.h", "namespace vorn::Qt {"),
            ("include/vorn/qt/Qt.h", "enum AlignmentFlag : unsigned int {"),
            ("include/vorn/qt/Qt.h", "  AlignCenter = 132u,"),
            ("include/vorn/qt/Qt.h", "using Alignment = ::vorn::Flags<AlignmentFlag>;"),
            ("include/vorn/qt/Qt.h",
             "constexpr Alignment operator|(AlignmentFlag a, AlignmentFlag b) noexcept { return Alignment(a) | b; }"),
            ("include/vorn/qt/QFontEnums.h", "struct QFontEnums {"),
            ("include/vorn/qt/QFontEnums.h", "    Bold = 75u,"),
            ("include/vorn/qt/QKeySequenceEnums.h", "    Quit = 65u,"),
            ("include/vorn/qt/QMessageBoxEnums.h", "  using StandardButtons = ::vorn::Flags<StandardButton>;"),
            ("include/vorn/qt/QCalendarEnums.h", "  enum class System : int {"),
            ("include/vorn/qt/QFont.h", "class QFont : public virtual RemoteObject, public QFontEnums {"),
            ("include/vorn/qt/QLabel.h", "  void setAlignment(Qt::Alignment a0) const;"),
            ("include/vorn/qt/QLabel.h", "  Qt::Alignment alignment() const;"),
        ]
        for path, line in cases:
            with self.subTest(path=path, line=line):
                self.assertIn(line + "\n", FILES[path])

    def test_definitions_send_and_read_plain_numbers(self):
        definitions = "".join(t for p, t in FILES.items() if p.startswith("toolkit/generated/api_"))
        self.assertIn('remoteSend("SetAlignment", {Value(Enum{static_cast<std::int64_t>(a0.toInt())})});',
                      definitions)
        self.assertIn("return Qt::Alignment::fromInt(static_cast<Qt::Alignment::Int>("
                      'answerInteger("Alignment", remoteCall("Alignment", {}))));', definitions)
        self.assertIn('return static_cast<Qt::TextFormat>(answerInteger("TextFormat", '
                      'remoteCall("TextFormat", {})));', definitions)

    def test_defaults_by_name(self):
        label = [m for m in CLASSES["QLabel"].members if m.wire == "widgets.NewQLabel2"][0]
        flags = label.params[-1].kind
        self.assertEqual(flags.tag, "flags")
        cases = [(0, "Qt::WindowFlags()"), (3, "Qt::Dialog"),
                 (259, "Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint")]
        for number, expected in cases:
            with self.subTest(number=number):
                self.assertEqual(emit_enums.default_text(flags, number), expected)
        # A number that no named values make up stays a number of the type.
        alignment = kinds.Kind("flags", "QFlags<Qt::AlignmentFlag>")
        self.assertEqual(emit_enums.default_text(alignment, 0x200), "Qt::Alignment::fromInt(512)")
        self.assertEqual(emit_enums.default_text(alignment, 0x84), "Qt::AlignCenter")
        weight = kinds.Kind("enum", "QFont::Weight")
        self.assertEqual(emit_enums.default_text(weight, 75), "QFontEnums::Bold")
        self.assertEqual(emit_enums.default_text(weight, 76), "static_cast<QFontEnums::Weight>(76)")
        # An enum the table cannot name stays a vorn::Enum.
        unnamed = kinds.Kind("enum", "QTextEdit::ExtraSelection::Unnamed")
        self.assertEqual(emit_enums.default_text(unnamed, 1), "Enum{1}")
        self.assertIsNone(emit_enums.client_type(unnamed))


class AgainstQt(unittest.TestCase):
    def test_every_emitted_value_is_qts_in_the_compiler(self):
        """One unit with Qt's headers and the emitted enum headers: each
        value and each underlying type equals Qt's, as the compiler sees them."""
        emitted = {p: t for p, t in FILES.items() if p == "include/vorn/qt/Qt.h" or p.endswith("Enums.h")}
        checks = ["#include <type_traits>", "#include <QtWidgets/QtWidgets>"]
        checks += [f'#include "{p[len("include/"):]}"' for p in sorted(emitted)]
        scopes = {p[len("include/vorn/qt/"):-len("Enums.h")] for p in emitted if p.endswith("Enums.h")} | {"Qt"}
        count = 0
        for info in enums.TABLE.values():
            if info.scope not in scopes:
                continue
            ours = "vorn::" + emit_enums.enum_type(info)
            theirs = "::" + info.qt_name
            checks.append(f"static_assert(std::is_same_v<std::underlying_type_t<{ours}>, "
                          f"std::underlying_type_t<{theirs}>>);")
            inner = f"{info.name}::" if info.scoped else ""
            for name, _ in info.constants:
                ours_value = f"vorn::{emit_enums.scope_prefix(info)}{inner}{name}"
                checks.append(f"static_assert(static_cast<long long>({ours_value}) == "
                              f"static_cast<long long>({theirs}::{name}));")
                count += 1
        self.assertGreater(count, 4000)
        qt = headers.DEFAULT_QT_INCLUDE
        with tempfile.TemporaryDirectory() as work:
            for path, text in emitted.items():
                os.makedirs(os.path.dirname(os.path.join(work, path)), exist_ok=True)
                with open(os.path.join(work, path), "w", encoding="utf-8") as fh:
                    fh.write(text)
            unit = os.path.join(work, "values.cpp")
            with open(unit, "w", encoding="utf-8") as fh:
                fh.write("\n".join(checks) + "\n")
            command = [os.environ.get("CXX", "c++"), "-std=c++20", "-fsyntax-only", "-fPIC", "-w",
                       "-I" + os.path.join(work, "include"), "-I" + os.path.join(ROOT, "include"),
                       "-I" + qt] + ["-I" + os.path.join(qt, d) for d in headers.MODULE_DIRS] + [unit]
            done = subprocess.run(command, capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr[:3000])


if __name__ == "__main__":
    unittest.main()
