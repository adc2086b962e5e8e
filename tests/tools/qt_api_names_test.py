#!/usr/bin/env python3
"""The generator's model against Qt's headers: the wire names of the demo
program's operations, overload suffixes, C++ hiding through the bases,
signals and their kinds, and the skip reasons."""

import os
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import generate_qt_api  # noqa: E402
from qt_api import emit_host, headers, kinds, policy  # noqa: E402

CLASSES = generate_qt_api.build_model(headers.DEFAULT_QT_INCLUDE)


def member(qt_class, wire):
    found = [m for m in CLASSES[qt_class].members if m.wire == wire]
    return found[0] if found else None


def visible(qt_class, wire):
    return dict(CLASSES[qt_class].visible).get(wire)


# (operation sent, class that declares it, C++ name, parameter kinds, result kind)
STATIC_OPERATIONS = [
    ("core.QCoreApplication_Instance", "QCoreApplication", "instance", [], "object"),
    ("widgets.NewQMainWindow", "QMainWindow", "QMainWindow", ["object", "flags"], "object"),
    ("widgets.NewQWidget", "QWidget", "QWidget", ["object", "flags"], "object"),
    ("widgets.NewQVBoxLayout", "QVBoxLayout", "QVBoxLayout", [], "object"),
    ("widgets.NewQHBoxLayout", "QHBoxLayout", "QHBoxLayout", [], "object"),
    ("widgets.NewQLabel", "QLabel", "QLabel", ["object", "flags"], "object"),
    ("widgets.NewQLabel2", "QLabel", "QLabel", ["string", "object", "flags"], "object"),
    ("widgets.NewQPushButton2", "QPushButton", "QPushButton", ["string", "object"], "object"),
    ("widgets.NewQDialog", "QDialog", "QDialog", ["object", "flags"], "object"),
    ("gui.NewQIcon5", "QIcon", "QIcon", ["string"], "value"),
]

# (receiver class, method sent, declaring class, C++ name, parameter kinds)
METHOD_OPERATIONS = [
    ("QMainWindow", "SetWindowTitle", "QWidget", "setWindowTitle", ["string"]),
    ("QMainWindow", "SetMinimumSize2", "QWidget", "setMinimumSize", ["int", "int"]),
    ("QDialog", "SetFixedSize2", "QWidget", "setFixedSize", ["int", "int"]),
    ("QWidget", "SetFixedWidth", "QWidget", "setFixedWidth", ["int"]),
    ("QWidget", "SetFixedHeight", "QWidget", "setFixedHeight", ["int"]),
    ("QWidget", "SetLayout", "QWidget", "setLayout", None),
    ("QPushButton", "SetStyleSheet", "QWidget", "setStyleSheet", ["string"]),
    ("QMainWindow", "Show", "QWidget", "show", []),
    ("QMainWindow", "SetCentralWidget", "QMainWindow", "setCentralWidget", None),
    ("QMainWindow", "MenuBar", "QMainWindow", "menuBar", []),
    ("QMenuBar", "AddMenu2", "QMenuBar", "addMenu", ["string"]),
    ("QMenu", "AddAction", "QMenu", "addAction", ["string"]),
    ("QVBoxLayout", "AddWidget", "QBoxLayout", "addWidget", None),
    ("QVBoxLayout", "AddLayout", "QBoxLayout", "addLayout", None),
    ("QLabel", "SetText", "QLabel", "setText", ["string"]),
    ("QLabel", "SetAlignment", "QLabel", "setAlignment", ["flags"]),
    ("QLabel", "SetPixmap", "QLabel", "setPixmap", ["value"]),
    ("QIcon", "Pixmap2", "QIcon", "pixmap", ["int", "int", "enum", "enum"]),
    ("QDialog", "Exec", "QDialog", "exec", None),
    ("QDialog", "Accept", "QDialog", "accept", []),
    ("QAction", "ConnectTriggered", "QAction", "triggered", ["bool"]),
    ("QPushButton", "ConnectClicked", "QAbstractButton", "clicked", ["bool"]),
]


class DemoOperationNames(unittest.TestCase):
    def test_static_operations_have_the_demo_names(self):
        for wire, qt_class, cpp, params, result in STATIC_OPERATIONS:
            with self.subTest(wire):
                m = member(qt_class, wire)
                self.assertIsNotNone(m, wire)
                self.assertEqual(m.cpp_name, cpp)
                self.assertEqual(m.skip, "")
                self.assertEqual([p.kind.tag for p in m.params], params)
                self.assertEqual(m.result.tag, result)

    def test_method_operations_resolve_through_the_bases(self):
        for receiver, wire, declaring, cpp, params in METHOD_OPERATIONS:
            with self.subTest(f"{receiver}.{wire}"):
                m = visible(receiver, wire) or member(declaring, wire)
                self.assertIsNotNone(m, wire)
                self.assertEqual(m.qt_class, declaring)
                self.assertEqual(m.cpp_name, cpp)
                if params is not None:  # None: served by a hand-checked operation
                    self.assertEqual(m.skip, "")
                    self.assertEqual([p.kind.tag for p in m.params], params)
                    self.assertIs(visible(receiver, wire), m)


class GeneralRules(unittest.TestCase):
    def test_overload_suffix_counts_every_public_declaration_in_header_order(self):
        names = [m.wire for m in CLASSES["QIcon"].members if m.role == "constructor"]
        self.assertEqual(names[:6], ["gui.NewQIcon", "gui.NewQIcon2", "gui.NewQIcon3",
                                     "gui.NewQIcon4", "gui.NewQIcon5", "gui.NewQIcon6"])
        self.assertEqual(member("QIcon", "gui.NewQIcon3").skip, "copy or move constructor")

    def test_a_redeclared_name_hides_the_base_overloads(self):
        # QWidget::addAction(QAction*) is "AddAction" of QWidget; QMenu's own
        # addAction(QString) takes the name on a menu.
        self.assertEqual(visible("QMenu", "AddAction").qt_class, "QMenu")
        self.assertEqual(visible("QWidget", "AddAction").params[0].kind.tag, "object")
        # QLabel::setText hides QWidget's nothing; QAbstractButton::setText is
        # the push button's own through its base.
        self.assertEqual(visible("QPushButton", "SetText").qt_class, "QAbstractButton")

    def test_multiple_inheritance_reaches_every_registered_base(self):
        self.assertEqual(CLASSES["QWidget"].bases, ["QObject", "QPaintDevice"])
        self.assertEqual(visible("QVBoxLayout", "SetObjectName").qt_class, "QObject")

    def test_signals_connect_and_disconnect_with_their_argument_kinds(self):
        cases = [
            ("QLineEdit", "ConnectTextChanged", ["string"]),
            ("QSpinBox", "ConnectValueChanged", ["int"]),
            ("QSpinBox", "ConnectTextChanged", ["string"]),
            ("QComboBox", "ConnectCurrentIndexChanged", ["int"]),
            ("QAbstractSlider", "ConnectActionTriggered", ["int"]),
            ("QTabWidget", "ConnectCurrentChanged", ["int"]),
            ("QAction", "ConnectHovered", []),
        ]
        for qt_class, wire, kinds in cases:
            with self.subTest(wire):
                m = visible(qt_class, wire)
                self.assertIsNotNone(m, wire)
                self.assertEqual(m.role, "signal")
                self.assertEqual([p.kind.tag for p in m.params], kinds)
                self.assertIs(visible(qt_class, "Dis" + wire[0].lower() + wire[1:]), m)

    def test_private_signals_drop_their_tag_parameter(self):
        m = member("QTimer", "ConnectTimeout")
        self.assertEqual(m.skip, "")
        self.assertEqual(m.params, [])

    def test_exact_answers_name_served_members_that_answer_an_object(self):
        for qt_class, wire in sorted(policy.EXACT_OBJECT_ANSWERS):
            with self.subTest(f"{qt_class}.{wire}"):
                m = member(qt_class, wire)
                self.assertIsNotNone(m, wire)
                self.assertEqual(m.skip, "")
                self.assertIn(m.result.tag, ("object", "value"))

    def test_value_classes_get_destroy(self):
        for qt_class in ("QPen", "QIcon", "QFont", "QColor", "QKeySequence"):
            with self.subTest(qt_class):
                self.assertTrue(CLASSES[qt_class].is_value)
                self.assertIsNotNone(member(qt_class, "Destroy" + qt_class))
        self.assertIsNone(visible("QBitmap", "DestroyQPixmap"))

    def test_geometry_values_are_plain_arrays_without_handles(self):
        # Taken and answered as arrays; no constructor, member or Destroy of their own.
        cases = [("QWidget", "SizeHint", "QSize"), ("QWidget", "Geometry", "QRect"), ("QWidget", "Pos", "QPoint"),
                 ("QGraphicsScene", "SceneRect", "QRectF"), ("QWidget", "ContentsMargins", "QMargins")]
        for qt_class, wire, value in cases:
            with self.subTest(wire):
                m = visible(qt_class, wire)
                self.assertEqual((m.result.tag, m.result.qt_class), ("plain", value))
                info = CLASSES[value]
                self.assertTrue(info.is_plain)
                self.assertFalse(info.is_value)
                self.assertTrue(all(m.skip for m in info.members), value)
                self.assertIsNone(member(value, "Destroy" + value))
        self.assertEqual([p.kind.tag for p in visible("QWidget", "Resize2").params], ["plain"])
        # A key sequence answers as its text, and is given as a text or a handle.
        self.assertEqual(visible("QAction", "Shortcut").result.tag, "keys")
        self.assertEqual([p.kind.tag for p in visible("QAction", "SetShortcut").params], ["keys"])

    def test_items_are_followed_families_not_values(self):
        cases = [  # class, family root, whether it gets Destroy
            ("QGraphicsRectItem", "QGraphicsItem", True),
            ("QGraphicsLinearLayout", "QGraphicsLayoutItem", True),
            ("QGraphicsSceneMouseEvent", "QGraphicsSceneEvent", True),
            ("QTreeWidgetItem", "QTreeWidgetItem", True),
            ("QListWidgetItem", "QListWidgetItem", True),
            ("QSpacerItem", "QLayoutItem", False),  # its layout deletes it
        ]
        for qt_class, root, destroyable in cases:
            with self.subTest(qt_class):
                info = CLASSES[qt_class]
                self.assertTrue(info.is_item)
                self.assertFalse(info.is_value)
                self.assertEqual(info.item_root, root)
                self.assertEqual(member(qt_class, "Destroy" + qt_class) is not None, destroyable)
        # QObjects that are also items stay objects.
        self.assertFalse(CLASSES["QGraphicsObject"].is_item)
        self.assertFalse(CLASSES["QLayout"].is_item)
        # Pointers to items travel as item handles, in lists too.
        self.assertEqual(member("QGraphicsScene", "AddItem").params[0].kind.tag, "item")
        self.assertEqual(member("QGraphicsScene", "SelectedItems").result.element.tag, "item")
        self.assertEqual(member("QListWidget", "Item").result.tag, "item")
        # An item class's members resolve on QObjects that derive from it.
        self.assertIs(visible("QGraphicsTextItem", "SetPos"), member("QGraphicsItem", "SetPos"))
        self.assertIs(visible("QHBoxLayout", "SetAlignment"), member("QLayout", "SetAlignment"))

    def test_out_parameters_and_deprecation_is_kept(self):
        # (class, wire, parameter, nullable, the kind of its value)
        cases = [("QInputDialog", "widgets.QInputDialog_GetInt", 7, True, "bool"),  # bool *ok = nullptr
                 ("QInputDialog", "widgets.QInputDialog_GetDouble2", 7, True, "bool"),  # bool *ok, no default
                 ("QFontDialog", "widgets.QFontDialog_GetFont", 0, True, "bool"),
                 ("QFileDialog", "widgets.QFileDialog_GetOpenFileName", 4, True, "string"),
                 ("QWidget", "GetContentsMargins", 0, True, "int"),
                 ("QColor", "GetRgbF", 0, True, "float"),
                 ("QFormLayout", "GetItemPosition", 2, True, "enum"),
                 ("QValidator", "Validate", 0, False, "string"),  # QString &input
                 ("QValidator", "Validate", 1, False, "int")]  # int &pos
        for qt_class, wire, index, nullable, tag in cases:
            with self.subTest(f"{qt_class} {wire} {index}"):
                m = member(qt_class, wire)
                self.assertEqual(m.skip, "")
                kind = m.params[index].kind
                self.assertEqual((kind.tag, kind.nullable, kind.element.tag), ("out", nullable, tag))
        self.assertEqual(member("QInputDialog", "widgets.QInputDialog_GetInt").params[7].default.form, "null")
        # Buffers stay out: a pixel buffer, an input array of tab stops.
        self.assertNotEqual(member("QImage", "gui.NewQImage4").skip, "")  # uchar *data
        self.assertNotIn("out", [p.kind.tag for m in CLASSES["QFontMetrics"].members for p in m.params])
        self.assertEqual(member("QWidget", "SetParent").skip, "")
        self.assertEqual(member("QWidget", "SetParent2").skip, "")
        self.assertTrue(member("QSpinBox", "ConnectValueChanged2").deprecated)
        self.assertFalse(member("QSpinBox", "ConnectValueChanged").deprecated)

    def test_skip_reasons(self):
        cases = [
            ("QLabel", "Movie", "restricted class QMovie"),
            ("QFileSystemModel", "SetRootPath", "restricted class"),
            ("QFileDialog", "widgets.QFileDialog_GetExistingDirectory", ""),
            ("QFileDialog", "widgets.QFileDialog_GetOpenFileName", ""),
            ("QIcon", "Paint", "pointer to an object whose lifetime the host cannot follow"),
            ("QListWidget", "AddItem", ""),
            ("QListWidget", "AddItem2", ""),
            ("QGraphicsScene", "CreateItemGroup",
             "Qt makes the group itself; construct a QGraphicsItemGroup instead"),
            ("QTableWidget", "SetItemPrototype",
             "the host keeps the prototype, so that it follows the items a table makes"),
            ("QObject", "ConnectDestroyed", ""),
            ("QCoreApplication", "core.QCoreApplication_Quit", "ends the host"),
            ("QPixmap", "Save", "writes a file"),
            ("QSpinBox", "ConnectValueChanged2", ""),  # deprecated in Qt, served all the same
        ]
        for qt_class, wire, reason in cases:
            with self.subTest(wire):
                m = member(qt_class, wire)
                self.assertIsNotNone(m, wire)
                self.assertEqual(m.skip, reason)


def host_function(files, name):
    """The text of one generated dispatch function, from its signature to its end."""
    start = f"nlohmann::json {name}(GeneratedCall&"
    for path, text in files.items():
        if path.startswith("host/generated/dispatch_") and path.endswith(".cpp") and start in text:
            body = text[text.index(start):]
            return body[:body.index("\n}\n") + 2]
    raise AssertionError(f"no generated function {name}")


class OneDispatchTest(unittest.TestCase):
    """The members the policy gives to the host's own code are entries of
    the one dispatch, in their class and in the classes derived from it."""

    @classmethod
    def setUpClass(cls):
        cls.text = "\n".join(t for p, t in sorted(emit_host.emit(CLASSES).items()) if p.endswith(".cpp"))

    def entries_of(self, qt_class):
        start = self.text.index(f"const GeneratedMember kMembers_{qt_class}[] = {{")
        return self.text[start:self.text.index("};", start)]

    def test_hand_written_members_point_at_the_hosts_functions(self):
        cases = [("QWidget", '{"SetLayout", &setLayoutChecked, as_QWidget, 1}'),
                 ("QDialog", '{"SetLayout", &setLayoutChecked, as_QWidget, 1}'),
                 ("QMainWindow", '{"SetCentralWidget", &setCentralWidgetChecked, as_QMainWindow, 1}'),
                 ("QVBoxLayout", '{"AddWidget", &addWidgetChecked, as_QBoxLayout, 3}'),
                 ("QHBoxLayout", '{"AddLayout", &addLayoutChecked, as_QBoxLayout, 2}'),
                 ("QDialog", '{"Exec", &execWithoutBlocking, as_QDialog, 0}'),
                 ("QMessageBox", '{"Exec", &execWithoutBlocking, as_QDialog, 0}'),
                 ("QLayout", '{"ContentsMargins", &QLayout_ContentsMargins, as_QLayout, 0}')]
        for qt_class, entry in cases:
            with self.subTest(qt_class):
                self.assertIn(entry, self.entries_of(qt_class))
        self.assertNotIn("nlohmann::json setLayoutChecked(GeneratedCall& c) {", self.text)

    def test_meta_object_members_are_entries_of_their_class_and_its_derived_ones(self):
        for qt_class, wire in [("QCoreApplication", "ApplicationName"), ("QApplication", "ApplicationName"),
                               ("QLabel", "Pixmap"), ("QColorDialog", "Done")]:
            with self.subTest(qt_class):
                arity = policy.META_OBJECT_MEMBERS[next(k for k in policy.META_OBJECT_MEMBERS if k[1] == wire)][0]
                self.assertIn(f'{{"{wire}", &metaObjectCall, nullptr, {arity}}}', self.entries_of(qt_class))
        self.assertNotIn('"Pixmap", &metaObjectCall', self.entries_of("QWidget"))
        # A class whose own member has the name keeps it.
        self.assertNotIn('"Done", &metaObjectCall', self.entries_of("QDialog"))


class HiddenOverloadsTest(unittest.TestCase):
    """A base overload that the class's own declarations hide keeps a wire
    name of its own, the declaring class's qualified one."""

    def test_hidden_base_overloads_have_qualified_names(self):
        # (class, qualified wire, declaring class, the own member that keeps the plain name)
        cases = [("QMenu", "QWidget::AddAction", "QWidget", "AddAction"),
                 ("QToolBar", "QWidget::AddAction", "QWidget", "AddAction"),
                 ("QVBoxLayout", "QLayout::AddWidget", "QLayout", "AddWidget"),
                 ("QTreeView", "QWidget::Update", "QWidget", "Update")]
        for qt_class, wire, declaring, plain in cases:
            with self.subTest(f"{qt_class} {wire}"):
                m = visible(qt_class, wire)
                self.assertIsNotNone(m)
                self.assertEqual(m.qt_class, declaring)
                self.assertIs(m, member(declaring, wire.split("::")[1]))
                self.assertNotEqual(visible(qt_class, plain).qt_class, declaring)

    def test_overrides_and_private_redeclarations_get_no_qualified_name(self):
        self.assertIsNone(visible("QLabel", "QWidget::SizeHint"), "an override calls the same member")
        self.assertIsNone(visible("QTimer", "QObject::StartTimer"), "QTimer shuts it out on purpose")
        self.assertIsNone(visible("QMainWindow", "QWidget::SetWindowTitle"), "not hidden at all")

    def test_every_qualified_name_names_its_declaring_class(self):
        for info in CLASSES.values():
            for wire, m in info.visible:
                if "::" in wire and m.role != "method" and not m.skip:
                    self.fail(f"{info.name} {wire}")
                if "::" in wire and m.role == "method" and not m.cpp_name.startswith("operator"):
                    self.assertEqual(wire, f"{m.qt_class}::{m.wire}")

    def test_meta_object_members_name_one_exact_member(self):
        for (cls, wire), (arity, target, _) in policy.META_OBJECT_MEMBERS.items():
            with self.subTest(f"{cls} {wire}"):
                if target.startswith("property:"):
                    self.assertLessEqual(arity, 1)
                else:
                    self.assertRegex(target, r"^\w+\(.*\)$")
                    self.assertEqual(target.count(",") + 1 if "()" not in target else 0, arity)


class ArgumentChecksTest(unittest.TestCase):
    """The policy's index, size and pointing-value rules, as the generated
    dispatch applies them before it calls Qt."""

    @classmethod
    def setUpClass(cls):
        cls.files = emit_host.emit(CLASSES)

    def assert_checked_before_the_call(self, function, check, call):
        body = host_function(self.files, function)
        self.assertIn(check, body)
        self.assertIn(call, body)
        self.assertLess(body.index(check), body.index(call), body)

    def test_integer_rules_check_each_overload_that_has_the_parameter(self):
        cases = [
            ("QPolygon_SetPoint", 'checkIndex(a0, self->size(), "index");', "self->setPoint(a0, a1, a2);"),
            ("QPolygon_Point2", 'checkIndex(a0, self->size(), "i");', "self->point(a0)"),
            ("QPolygon_PutPoints3", 'checkCount(a1, a2.size() - a3, "nPoints");', "self->putPoints(a0, a1, a2, a3);"),
            ("QPolygon_PutPoints3", 'checkCount(a3, a2.size(), "fromIndex");', "self->putPoints("),
            ("new_QPolygon2", 'checkCount(a0, kMaxElements, "size");', "QPolygon(a0)"),
            ("new_QTableWidget2", 'checkCount(a0, kMaxCells / std::max(1, a1), "rows");', "new QTableWidget("),
            ("QTableWidget_SetRowCount", 'checkAtMost(a0, kMaxCells / std::max(1, self->columnCount()), "rows");',
             "self->setRowCount(a0);"),
            ("QGridLayout_RowStretch", 'checkIndex(a0, self->rowCount(), "row");', "self->rowStretch(a0)"),
            ("QGridLayout_AddWidget3", 'checkAtMost(a3, kMaxLayoutLines, "rowSpan");', "self->addWidget("),
            ("QTreeWidgetItem_SetText", 'checkAtMost(a0, kMaxColumns, "column");', "self->setText(a0, a1);"),
            ("QTreeWidgetItem_SetData", 'checkAtMost(a0, kMaxColumns, "column");', "self->setData(a0, a1, a2);"),
            ("QLocale_ToCurrencyString8", 'checkAtMost(a2, kMaxPrecision, "precision");', "self->toCurrencyString("),
            ("QLineEdit_CursorForward", 'checkWithin(a1, kMaxSteps, "steps");', "self->cursorForward(a0, a1);"),
        ]
        for function, check, call in cases:
            with self.subTest(function, check=check):
                self.assert_checked_before_the_call(function, check, call)
        for unchecked in ("QPolygon_Translate", "QTreeWidgetItem_Text", "QLocale_ToCurrencyString"):
            with self.subTest(unchecked):
                self.assertNotIn("check", host_function(self.files, unchecked))

    def test_followed_values_are_checked_on_every_use(self):
        cases = [
            ("QTextBlock_TextDirection", 'if (!self->isValid()) refuseInvalidReceiver("gui.QTextBlock");',
             "self->textDirection()"),
            ("new_QTextCursor6", 'checkValid(a0, "block");', "QTextCursor(a0)"),
            ("QAbstractItemModel_Data", 'checkOwner(a0, self, "index");', "self->data(a0, a1)"),
            ("QAbstractItemView_SetCurrentIndex", 'checkOwner(a0, self->model(), "index");',
             "self->setCurrentIndex(a0);"),
            ("QAbstractProxyModel_MapFromSource", 'checkOwner(a0, self->sourceModel(), "sourceIndex");',
             "self->mapFromSource(a0)"),
            ("QAbstractItemModel_MimeData", 'for (const auto& e : a0) checkOwner(e, self, "indexes");',
             "self->mimeData(a0)"),
            ("QTextEdit_SetTextCursor", 'checkOwner(a0, self->document(), "cursor");', "self->setTextCursor(a0);"),
            ("QPlainTextDocumentLayout_BlockBoundingRect", 'checkOwner(a0, self->document(), "block");',
             "self->blockBoundingRect(a0)"),
        ]
        for function, check, call in cases:
            with self.subTest(function):
                self.assert_checked_before_the_call(function, check, call)
        # Qt checks these on an invalid receiver itself; any live model may
        # answer a delegate's index.
        for unchecked in ("QTextBlock_IsValid", "QTextBlock_Text", "QTextBlock_Length", "QStyledItemDelegate_SizeHint"):
            with self.subTest(unchecked):
                body = host_function(self.files, unchecked)
                self.assertNotIn("refuseInvalidReceiver", body)
                self.assertNotIn("checkOwner", body)

    def test_values_without_a_sound_check_are_not_served(self):
        for qt_class in policy.UNCHECKED_POINTING_VALUES:
            if qt_class not in CLASSES:
                continue
            for m in CLASSES[qt_class].members:
                if m.role != "destroy" and not m.skip.startswith(("operator", "template", "meta-object")):
                    with self.subTest(m.wire):
                        self.assertTrue(m.skip.startswith("points into another object without a sound check"),
                                        m.skip)
        self.assertIn("index Qt does not check", member("QTextDocument", "Object").skip)
        # Such a value is no kind a parameter or result can have; a table's
        # cell, followed through its table, is.
        reader = kinds.KindReader(CLASSES)
        with self.assertRaisesRegex(kinds.Unsupported,
                                    r"^a value that points into another object without a sound check \(QTextFragment\)$"):
            reader.result(CLASSES["QTextFragment"].cursor.type)
        self.assertEqual(member("QTextTable", "CellAt").skip, "")
        self.assertEqual(member("QTextTable", "CellAt").result.tag, "value")
        self.assertIn("## Values that point into other objects",
                      generate_qt_api.emit_coverage.emit(CLASSES)["docs/generated_coverage.md"])

    def test_a_rule_that_applies_to_no_served_member_fails_the_generation(self):
        saved_receivers = dict(policy.NEEDS_VALID_RECEIVER)
        try:
            policy.NEEDS_VALID_RECEIVER["QTextBlock"] = {"textDirection", "noSuchMember"}
            with self.assertRaises(ValueError):
                emit_host.emit(CLASSES)
        finally:
            policy.NEEDS_VALID_RECEIVER.clear()
            policy.NEEDS_VALID_RECEIVER.update(saved_receivers)
        stale = [{("QPolygon", "noSuchMember"): {"i": ("index", "self->size()")}},
                 {("QPolygon", "setPoint"): {"noSuchParameter": ("index", "self->size()")}},
                 {("QPolygon", "setPoint"): {"index": ("index", "{noSuchParameter}.size()")}}]
        for extra in stale:
            with self.subTest(str(extra)):
                saved = dict(policy.CHECKED_INTEGERS)
                try:
                    policy.CHECKED_INTEGERS.update(extra)
                    with self.assertRaises(ValueError):
                        emit_host.emit(CLASSES)
                finally:
                    policy.CHECKED_INTEGERS.clear()
                    policy.CHECKED_INTEGERS.update(saved)


if __name__ == "__main__":
    unittest.main()
