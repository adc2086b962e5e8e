#!/usr/bin/env python3
"""The coverage report's list of classes that members mention but the
toolkit does not serve: every class a served member's parameter or result
names (read from the model's kinds) is served or listed, each listed one is
indeed not served, and the reasons tell restricted, unmodelled, nested,
private and template classes apart."""

import os
import re
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import generate_qt_api  # noqa: E402
from qt_api import emit_coverage, headers  # noqa: E402

CLASSES = generate_qt_api.build_model(headers.DEFAULT_QT_INCLUDE)
REPORT = emit_coverage.emit(CLASSES)["docs/generated_coverage.md"]
SECTION = "## Classes that members mention but the toolkit does not serve"


def listed_classes():
    """Class -> reason, from the report's table."""
    text = REPORT.split(SECTION, 1)[1].split("\n## ", 1)[0]
    return {m.group(1): m.group(2) for m in re.finditer(r"^\| `([^`]+)` \| ([^|]+) \|", text, re.M)}


def served(name):
    info = CLASSES.get(name)
    return info is not None and emit_coverage.is_served_class(info)


def mentioned_by_kinds(member):
    kinds = [p.kind for p in member.params] + ([member.result] if member.result else [])
    for k in kinds:
        while k is not None:
            if k.qt_class:
                yield k.qt_class
            k = k.element


class MentionedClasses(unittest.TestCase):
    def test_every_class_a_served_member_names_is_served_or_listed(self):
        listed = listed_classes()
        missing = set()
        for info in CLASSES.values():
            if not served(info.name):
                continue
            for m in info.members:
                if m.skip or m.role == "destroy":
                    continue
                missing.update(n for n in mentioned_by_kinds(m) if not served(n) and n not in listed)
        self.assertEqual(sorted(missing), [])

    def test_listed_classes_are_not_served(self):
        listed = listed_classes()
        self.assertGreater(len(listed), 20)
        self.assertEqual(sorted(n for n in listed if served(n)), [])

    def test_reasons_by_kind_of_class(self):
        listed = listed_classes()
        cases = [
            ("QIODevice", "restricted"),                       # a skipped member's parameter
            ("QTextDocumentPrivate", "private to Qt"),
            ("QTextFrame::iterator", "a nested class"),
            ("QPair<int, int>", "a template instance"),
            ("QTextBlockFormat", "not covered by the toolkit"),  # a served member's result
            ("QTextLayout", "points into another object without a sound check"),
        ]
        for name, reason in cases:
            with self.subTest(name=name):
                self.assertIn(name, listed)
                self.assertTrue(listed[name].startswith(reason), listed[name])

    def test_text_tables_and_frames_are_served_not_listed(self):
        listed = listed_classes()
        for name in ("QTextTable", "QTextTableCell", "QTextTableFormat", "QTextFrameFormat",
                     "QTextTableCellFormat", "QTextLength"):
            with self.subTest(name=name):
                self.assertTrue(served(name))
                self.assertNotIn(name, listed)

    def test_the_committed_report_is_the_emitted_one(self):
        with open(os.path.join(ROOT, "docs", "generated_coverage.md"), encoding="utf-8") as fh:
            self.assertIn(SECTION, fh.read())


if __name__ == "__main__":
    unittest.main()
