#!/usr/bin/env python3
"""Qt's enumerations in the generator: the values read from Qt's headers are
Qt's, each flags typedef is found over its enum, and the emitted headers
declare them under Qt's names in the wrappers' scopes."""

import os
import sys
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


if __name__ == "__main__":
    unittest.main()
