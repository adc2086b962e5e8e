#!/usr/bin/env python3
"""The toolkit fuzzer without a host: its table names what the generated
dispatch serves, with the argument kinds of Qt's declarations; its messages
are well formed, follow the seed, name only served members of the objects in
its pool, and leave out what is held back; a finding's handles are mapped to
a fresh host's on replay; a call's BlockRequests are followed, a call that
keeps asking is pending, and a pending call's answer is taken once it has
come."""

import json
import os
import random
import re
import socket
import sys
import tempfile
import threading
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "fuzz"))

import toolkit_fuzzer  # noqa: E402

TABLE_PATH = os.path.join(ROOT, "tests", "fuzz", "toolkit_table.json")
TABLE = toolkit_fuzzer.load_table(TABLE_PATH)


def members_of(wire):
    return dict(TABLE["members"][wire])


class TableTest(unittest.TestCase):
    def test_names_the_served_members_with_their_kinds(self):
        # (class, member, argument kinds, result kind)
        cases = [
            ("widgets.QLabel", "SetText", ["string"], "void"),
            ("widgets.QLabel", "Text", [], "string"),
            ("widgets.QMainWindow", "SetWindowTitle", ["string"], "void"),  # QWidget's, inherited
            ("widgets.QMainWindow", "MenuBar", [], "object:widgets.QMenuBar"),
            ("widgets.QPushButton", "ConnectClicked", ["callback"], "void"),
            ("widgets.QPushButton", "DisconnectClicked", [], "void"),
            ("widgets.QPushButton", "DeleteLater", [], "void"),
            ("gui.QFont", "DestroyQFont", [], "void"),
            ("gui.QPolygon", "SetPoint", ["int", "int", "int"], "void"),
        ]
        for wire, name, kinds, result in cases:
            with self.subTest(wire=wire, name=name):
                self.assertEqual(members_of(wire)[name], (kinds, result))

    def test_names_the_constructors_and_static_functions(self):
        made = {m[0]: m[1] for _, m in TABLE["makers"]}
        self.assertEqual(made["widgets.NewQLabel2"], ["string", "object:widgets.QWidget?", "flags:" +
                                                       made["widgets.NewQLabel2"][2].split(":")[1]])
        self.assertEqual(made["core.QCoreApplication_Instance"], [])
        self.assertTrue(made["widgets.NewQPushButton2"][1].startswith("object:widgets.QWidget"))
        # Ending the host's own event loop is the program's intent, never a finding.
        self.assertNotIn("core.QCoreApplication_Quit", made)
        self.assertNotIn("core.QCoreApplication_Exit", made)

    def test_enumerations_list_their_declared_values(self):
        kinds, _ = members_of("widgets.QLabel")["SetTextFormat"]
        values = [int(v) for v in kinds[0].split(":")[1].split(",")]
        self.assertEqual(values, [0, 1, 2, 3])  # PlainText, RichText, AutoText, MarkdownText

    def test_subclasses_follow_qt_inheritance(self):
        self.assertIn("widgets.QPushButton", TABLE["subclasses"]["widgets.QWidget"])
        self.assertIn("widgets.QPushButton", TABLE["subclasses"]["core.QObject"])
        self.assertNotIn("widgets.QLabel", TABLE["subclasses"]["widgets.QAbstractButton"])


def messages(seed, count, answers=None):
    gen = toolkit_fuzzer.Generator(TABLE, random.Random(seed))
    out = []
    for n in range(count):
        message, _ = gen.next_message()
        out.append(message)
        if answers:
            gen.learn(answers(n, message))
    return out


def fake_answer(n, message):
    """A made object for every constructor; nothing else."""
    op = message[2]
    if message[1] == "" and ".New" in op:
        module, rest = op.split(".", 1)
        wire = f"{module}.{rest[3:].rstrip('0123456789')}"
        if wire in TABLE["classes"]:
            return {"___className": wire, "___pointer": n + 1}
    return None


class GeneratorTest(unittest.TestCase):
    def test_messages_are_well_formed_calls_of_served_members(self):
        for message in messages(7, 3000, fake_answer):
            with self.subTest(message=json.dumps(message)[:200]):
                self.assertEqual(message[0], "")
                self.assertEqual(message[3] if message[1] == "" else "", "")
                json.dumps(message)  # writable JSON
                if message[1] == "":
                    self.assertIn(message[2], {m[0] for _, m in TABLE["makers"]})
                else:
                    self.assertIsInstance(message[1], int)
                    self.assertIn(message[2], TABLE["classes"])

    def test_a_seed_gives_the_same_messages(self):
        self.assertEqual(messages(3, 500, fake_answer), messages(3, 500, fake_answer))
        self.assertNotEqual(messages(3, 500, fake_answer), messages(4, 500, fake_answer))

    def test_releases_and_uses_objects_of_its_pool(self):
        sent = messages(11, 4000, fake_answer)
        methods = [m for m in sent if m[1] != ""]
        self.assertTrue(any(m[3] == "DeleteLater" for m in methods))
        self.assertTrue(any(m[3].startswith("Destroy") for m in methods))
        self.assertTrue(any(m[3].startswith("Connect") and m[4:] == [toolkit_fuzzer.CALLBACK_MARKER]
                            for m in methods))
        # Most calls go to a receiver of the class the pool knows it as.
        right = sum(1 for m in methods if m[3] in members_of(m[2]))
        self.assertGreater(right, 0.9 * len(methods))

    def test_held_back_operations_are_never_sent(self):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as fh:
            fh.write("# comment\nwidgets.NewQLabel2\nwidgets.QWidget.Show  # for every widget\nDeleteLater\n")
        try:
            held = toolkit_fuzzer.read_held_back(fh.name)
        finally:
            os.unlink(fh.name)
        self.assertEqual(held, {"widgets.NewQLabel2", "widgets.QWidget.Show", "DeleteLater"})

        def sent(table):
            gen = toolkit_fuzzer.Generator(table, random.Random(5))
            seen = {"constructor": 0, "Show": 0, "DeleteLater": 0}
            for n in range(20000):
                message, _ = gen.next_message()
                gen.learn(fake_answer(n, message))
                seen["constructor"] += message[2] == "widgets.NewQLabel2"
                if message[1] != "":
                    seen["DeleteLater"] += message[3] == "DeleteLater"
                    seen["Show"] += (message[3] == "Show"
                                     and message[2] in TABLE["subclasses"]["widgets.QWidget"])
            return seen

        self.assertTrue(all(sent(TABLE).values()))  # each is sent when not held back
        self.assertEqual(sent(toolkit_fuzzer.load_table(TABLE_PATH, held)),
                         {"constructor": 0, "Show": 0, "DeleteLater": 0})


class FindingTest(unittest.TestCase):
    def test_references_in_an_answer_are_found_in_order(self):
        answer = [{"___className": "widgets.QLabel", "___pointer": 4},
                  {"k": {"___className": "gui.QFont", "___pointer": 9}}, 3, "x"]
        self.assertEqual(list(toolkit_fuzzer.references_in(answer)),
                         [(4, "widgets.QLabel"), (9, "gui.QFont")])

    def test_operation_names_of_messages(self):
        self.assertEqual(toolkit_fuzzer.operation_of('["","","widgets.NewQLabel2","","x",null,0]'),
                         "widgets.NewQLabel2")
        self.assertEqual(toolkit_fuzzer.operation_of('["",4,"widgets.QLabel","SetText","x"]'),
                         "widgets.QLabel.SetText")
        self.assertEqual(toolkit_fuzzer.operation_of("not json"), "?")


class FakeHost:
    """A loopback server that answers every request of a connection with
    `answer(n)`, n counting the requests from 1; it counts what it read."""

    def __init__(self, answer):
        self.answer, self.requests = answer, 0
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.token = "t"
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        conn, _ = self.listener.accept()
        buffer = b""
        with conn:
            while True:
                end = buffer.find(b"\r\n\r\n")
                length = int(re.search(rb"Content-Length: (\d+)", buffer).group(1)) if end >= 0 else 0
                if end < 0 or len(buffer) < end + 4 + length:
                    chunk = conn.recv(65536)
                    if not chunk:
                        return
                    buffer += chunk
                    continue
                buffer = buffer[end + 4 + length:]
                self.requests += 1
                body = self.answer(self.requests).encode()
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body))

    def end_text(self):
        return None  # it runs on

    def close(self):
        self.listener.close()


BLOCK = json.dumps(["___block", json.dumps([1, "ConnectTimeout"])])


class FollowingTest(unittest.TestCase):
    """How the fuzzer follows a call: its BlockRequests, and its answer."""

    def session_with(self, answer):
        host = FakeHost(answer)
        self.addCleanup(host.close)
        saved = toolkit_fuzzer.PORT
        toolkit_fuzzer.PORT = host.port
        self.addCleanup(setattr, toolkit_fuzzer, "PORT", saved)
        session = toolkit_fuzzer.Session.__new__(toolkit_fuzzer.Session)  # no uihost of its own
        session.host = host
        return session, host

    def test_a_call_that_keeps_asking_for_callbacks_is_pending_not_a_hang(self):
        # A timer firing while the call's modal loop stays open: each
        # BlockRequest is answered, and after the bound the call is pending.
        session, host = self.session_with(lambda n: BLOCK)
        exchange = toolkit_fuzzer.Exchange("/syncCallIntoLocal", "[]", host.token)
        record = {"send": "[]", "answer": None}
        self.assertIsNone(session._finish(exchange, record, 0.3))
        self.assertGreater(record["blocks"], 1)
        deadline = time.monotonic() + 5
        while host.requests < record["blocks"] + 1 and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertEqual(host.requests, record["blocks"] + 1, "the last BlockRequest was answered too")
        exchange.close()

    def test_a_pending_call_is_followed_to_its_answer_without_waiting(self):
        # Three BlockRequests, then the answer; polled with no time to wait,
        # as the fuzzer polls its pending calls between messages.
        session, host = self.session_with(lambda n: BLOCK if n <= 3 else "7")
        exchange = toolkit_fuzzer.Exchange("/syncCallIntoLocal", "[]", host.token)
        record = {"send": "[]", "answer": None}
        answer = None
        deadline = time.monotonic() + 5
        while answer is None and time.monotonic() < deadline:
            time.sleep(0.05)
            answer = session._finish(exchange, record, 0)
        self.assertEqual(answer, "7")
        self.assertEqual(record["blocks"], 3)
        exchange.close()


if __name__ == "__main__":
    unittest.main()
