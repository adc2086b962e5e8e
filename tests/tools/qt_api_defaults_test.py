#!/usr/bin/env python3
"""Qt's default arguments in the generator: what the model reads from the
headers, which defaults the program's API can take, and the defaults it
drops so that no call between two overloads becomes ambiguous."""

import os
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import generate_qt_api  # noqa: E402
from qt_api import emit_client, headers  # noqa: E402

CLASSES = generate_qt_api.build_model(headers.DEFAULT_QT_INCLUDE)


def defaults(qt_class, wire):
    found = [m for m in CLASSES[qt_class].members if m.wire == wire]
    assert found, (qt_class, wire)
    return [emit_client.default_text(p) for p in found[0].params]


class ModelDefaults(unittest.TestCase):
    def test_translated_defaults(self):
        cases = [
            # (class, wire, the C++ defaults of its parameters; None: required)
            ("QLabel", "widgets.NewQLabel2", [None, "nullptr", "Qt::WindowFlags()"]),
            ("QStatusBar", "ShowMessage", [None, "0"]),
            ("QBoxLayout", "AddWidget", [None, "0", "Qt::Alignment()"]),
            # An enum value by name, flags combined by | and by QFlags' operator.
            ("QMainWindow", "AddToolBarBreak", ["Qt::TopToolBarArea"]),
            ("QComboBox", "FindText", [None, "Qt::MatchCaseSensitive"]),
            ("QMessageBox", "widgets.NewQMessageBox2", [None, None, None, "QMessageBoxEnums::StandardButtons()", "nullptr",
              "Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint"]),
            ("QMessageBox", "widgets.QMessageBox_Question", [None, None, None, "QMessageBoxEnums::Yes | QMessageBoxEnums::No",
              "QMessageBoxEnums::NoButton"]),
            # Negative and floating numbers, bools, empty texts and variants.
            ("QInputDialog", "widgets.QInputDialog_GetDouble",
             [None, None, None, "0.0", "-2147483647.0", "2147483647.0", "1", "nullptr", "Qt::WindowFlags()"]),
            ("QWidget", "SetWindowFlag", [None, "true"]),
            ("QComboBox", "AddItem", [None, "{}"]),
            ("QGraphicsScene", "Invalidate2", ["QRectF()", "QGraphicsSceneEnums::AllLayers"]),
        ]
        for qt_class, wire, expected in cases:
            with self.subTest(qt_class=qt_class, wire=wire):
                self.assertEqual(defaults(qt_class, wire), expected)

    def test_untranslatable_defaults_stay_required(self):
        # A value object (QFont(), QPen()), a rectangle built from other
        # values, and a colour named by a global are no default of ours.
        self.assertEqual(defaults("QGraphicsScene", "AddSimpleText"), [None, None])
        self.assertEqual(defaults("QWidget", "Grab"), [None])
        self.assertEqual(defaults("QGraphicsScene", "AddRect")[1:], [None, None])


class Ambiguity(unittest.TestCase):
    def test_defaults_that_would_make_a_call_ambiguous_are_dropped(self):
        cases = [
            # Both would take f(): the later gives up its default.
            ([(["int"], ["0"]), (["double"], ["0.5"])], [["0"], [None]]),
            # f(x) would reach f(Enum) and f(Enum, Enum = ...): the longer keeps none.
            ([(["Enum"], [None]), (["Enum", "Enum"], [None, "Enum{1}"])], [[None], [None, None]]),
            # The earlier overload's default is dropped when the later takes the
            # same call without one.
            ([(["Enum", "bool"], [None, "true"]), (["Enum"], [None])], [[None, None], [None]]),
            # Different leading types: both keep their defaults, as in Qt.
            ([(["std::string_view", "int"], [None, "0"]), (["const QWidget*", "int"], [None, "0"])],
             [[None, "0"], [None, "0"]]),
            # A call with all arguments reaches one overload only.
            ([(["const QWidget*", "Enum"], ["nullptr", "Enum{0}"]),
              (["std::string_view", "const QWidget*", "Enum"], [None, "nullptr", "Enum{0}"])],
             [["nullptr", "Enum{0}"], [None, "nullptr", "Enum{0}"]]),
            # A later overload loses only what overlaps: f(int, int = 0, int = 0,
            # int = 0) beside f(int, int) keeps its last default.
            ([(["int", "int"], [None, None]), (["int", "int", "int", "int"], [None, "0", "0", "0"])],
             [[None, None], [None, None, None, "0"]]),
        ]
        for overloads, expected in cases:
            with self.subTest(overloads=overloads):
                self.assertEqual(emit_client.defaults_without_ambiguity(overloads), expected)

    def test_overloads_with_distinct_leading_types_keep_qts_defaults(self):
        with open(os.path.join(ROOT, "include/vorn/qt/QLabel.h"), encoding="utf-8") as fh:
            text = fh.read()
        self.assertIn("static QLabel create(const QWidget* parent = nullptr, "
                      "Qt::WindowFlags f = Qt::WindowFlags());", text)
        self.assertIn("static QLabel create(std::string_view text, const QWidget* parent = nullptr, "
                      "Qt::WindowFlags f = Qt::WindowFlags());", text)


if __name__ == "__main__":
    unittest.main()
