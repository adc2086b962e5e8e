#!/usr/bin/env python3
"""The class tables the generator emits from its model of Qt's headers: the
registry's kinds, names and order, their bases, the host's restricted
classes, and the dispatch pieces that each class keeps whatever changes
elsewhere."""

import difflib
import os
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import generate_qt_api  # noqa: E402
from qt_api import emit_host, emit_registry, headers, policy  # noqa: E402

CLASSES = generate_qt_api.build_model(headers.DEFAULT_QT_INCLUDE)
HERE = os.path.dirname(os.path.abspath(__file__))


def committed_kind_names():
    with open(os.path.join(HERE, "proxy_kind_names.txt"), encoding="utf-8") as fh:
        return fh.read().split()


class RegistryKinds(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.kinds = emit_registry.registry_kinds(CLASSES)
        cls.by_name = {k.name: k for k in cls.kinds}

    def test_the_kinds_are_the_names_programs_are_built_against_in_their_order(self):
        # Programs and hosts built apart must agree on every wire name and
        # kind index, so the set and order change only on purpose.
        self.assertEqual([k.wire for k in self.kinds], committed_kind_names())

    def test_every_class_of_the_model_is_a_kind_of_its_own_module(self):
        for info in CLASSES.values():
            with self.subTest(info.name):
                self.assertEqual(self.by_name[info.name].wire, info.wire)
                self.assertEqual(info.wire, f"{info.module}.{info.name}")

    def test_bases_are_the_registered_direct_bases_as_the_headers_spell_them(self):
        cases = [
            ("QWidget", ["QObject", "QPaintDevice"]),  # multiple inheritance, in order
            ("QSettings", ["QObject"]),      # the definition this build compiles
            ("QStringList", []),             # a template base is no kind
            ("QPolygon", []),
            ("QBitmap", ["QPixmap"]),
            ("QWinEventNotifier", ["QObject"]),  # declared by other builds of Qt
            ("QMacNativeWidget", ["QWidget"]),
            ("Qt", []),
        ]
        index_of = {k.name: i for i, k in enumerate(self.kinds)}
        for name, bases in cases:
            with self.subTest(name):
                kind = self.by_name[name]
                self.assertEqual(kind.bases, bases)
                self.assertEqual(kind.base_indices, [index_of[b] for b in bases])

    def test_a_class_listed_for_other_builds_that_the_model_sees_is_refused(self):
        seen = emit_registry.OtherBuildClass("QLabel", "widgets", ["QFrame"], "a mistake")
        emit_registry.OTHER_BUILDS.append(seen)
        try:
            with self.assertRaises(SystemExit) as refused:
                emit_registry.registry_kinds(CLASSES)
            self.assertIn("QLabel", str(refused.exception))
        finally:
            emit_registry.OTHER_BUILDS.remove(seen)

    def test_the_emitted_table_lists_each_kind_at_its_index(self):
        files = emit_registry.emit(CLASSES)
        table = files["protocol/proxy_registry_data.cpp"]
        rows = [line.strip() for line in table.splitlines() if line.startswith('    {"')]
        self.assertEqual(len(rows), len(self.kinds))
        widget = self.kinds.index(self.by_name["QWidget"])
        bases = self.by_name["QWidget"].base_indices
        self.assertEqual(rows[widget], f'{{"widgets.QWidget", {{{bases[0]}, {bases[1]}, 0, 0}}, 2}},')
        tags = files["include/vorn/proxy_classes.h"]
        self.assertIn(f"struct QWidget {{\n  static constexpr std::uint16_t kindIndex = {widget};", tags)
        self.assertLess(tags.index("struct QPaintDevice {"), tags.index("struct QWidget {"))


class HostRestrictedClasses(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.names = emit_registry.host_restricted_classes(CLASSES)

    def test_the_host_refuses_the_restricted_qobjects_and_the_file_dialog(self):
        for name in ["QIODevice", "QProcess", "QFileSystemWatcher", "QSettings", "QLibrary",
                     "QPluginLoader", "QFileSystemModel", "QDirModel", "QFileDialog", "QThread",
                     "QTextBrowser", "QClipboard", "QEventLoop",
                     "QLocalSocket", "QAbstractNetworkCache"]:  # modules the model does not read
            with self.subTest(name):
                self.assertIn(name, self.names)

    def test_classes_that_are_never_qobjects_stay_out_of_the_run_time_rule(self):
        for name in ["QDir", "QFileInfo", "QMutex", "QImageReader", "QStandardPaths"]:
            with self.subTest(name):
                self.assertIn(name, policy.RESTRICTED_CLASSES)
                self.assertNotIn(name, self.names)

    def test_the_list_is_sorted_for_binary_search_and_emitted_whole(self):
        self.assertEqual(self.names, sorted(self.names, key=str.encode))
        text = emit_registry.emit(CLASSES)["host/generated/restricted_classes.h"]
        self.assertEqual([line.strip()[1:-2] for line in text.splitlines() if line.startswith('    "')],
                         self.names)

    def test_a_file_dialog_is_restricted_as_an_object_but_its_statics_are_served(self):
        self.assertFalse(CLASSES["QFileDialog"].restricted)
        self.assertIn("QFileDialog", self.names)


class DispatchPieces(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.files = emit_host.emit(CLASSES)

    def pieces(self, files):
        return {p: t for p, t in files.items() if p.startswith("host/generated/dispatch_")
                and p[len("host/generated/dispatch_"):-len(".cpp")].isdigit()}

    def test_a_member_refused_rewrites_its_own_lines_in_its_own_piece_only(self):
        # QLabel::pixmap(Qt::ReturnByValueConstant) is the one member of its
        # piece that reads that enumeration, so its array goes with it; no
        # other array, function or class may move.
        pixmap = [m for m in CLASSES["QLabel"].members if m.wire == "Pixmap2"][0]
        self.assertEqual(pixmap.skip, "")
        pixmap.skip = "refused for the test"
        try:
            changed = emit_host.emit(CLASSES)
        finally:
            pixmap.skip = ""
        before, after = self.pieces(self.files), self.pieces(changed)
        own = f"host/generated/dispatch_{emit_host.piece_of('QLabel') + 1}.cpp"
        self.assertEqual(sorted(p for p in before if before[p] != after[p]), [own])
        edits = [line for line in difflib.unified_diff(before[own].splitlines(), after[own].splitlines(),
                                                       lineterm="", n=0)
                 if line[:1] in "+-" and not line.startswith(("+++", "---"))]
        removed = [line for line in edits if line.startswith("-")]
        self.assertIn("-nlohmann::json QLabel_Pixmap2(GeneratedCall& c) {", removed)
        self.assertTrue(any("kEnum_" in line and "const long long" in line for line in removed), edits)
        # The function (5 lines), its array, its table entry, and the table's
        # count rewritten.
        self.assertEqual(len(removed), 8, edits)
        self.assertEqual(len(edits) - len(removed), 1, edits)

    def test_each_class_lies_in_the_piece_of_its_name_range(self):
        for path, text in self.pieces(self.files).items():
            n = int(path[len("host/generated/dispatch_"):-len(".cpp")]) - 1
            names = [line[len("// ---- "):] for line in text.splitlines() if line.startswith("// ---- ")]
            with self.subTest(path):
                self.assertTrue(names)
                self.assertEqual({emit_host.piece_of(name) for name in names}, {n})

    def test_pieces_stay_roughly_balanced(self):
        lines = [text.count("\n") for text in self.pieces(self.files).values()]
        self.assertEqual(len(lines), emit_host.GROUPS)
        mean = sum(lines) / len(lines)
        for count in lines:
            self.assertLess(abs(count - mean), 0.25 * mean, lines)


if __name__ == "__main__":
    unittest.main()
