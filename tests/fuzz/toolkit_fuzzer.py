#!/usr/bin/env python3
"""A structured fuzzer of the generated toolkit, against the real uihost.

It builds well-formed call messages from tests/fuzz/toolkit_table.json (the
generator's table of served classes, members and argument kinds): real wire
class and member names, arguments of the right kind and of wrong kinds, and
handles of live, released and wrong objects. It keeps a pool of the objects
that constructor and getter answers name and releases them at random
(DeleteLater, Destroy<Class>). It speaks the protocol as the program does:
the launch token on every request, ["___return",""] for each BlockRequest,
an empty post for each callback line.

A crash (the host ends), a hang (no answer within the bound, and a second
connection is not served either) or the host above the memory limit is a
finding: the session's messages up to it and the host's last stderr lines go
to one file in the findings folder, and the host is started again. A call
that opens a modal loop (Exec, a static dialog) is served while other calls
go on; the fuzzer closes the modal widget, as a user would.

  toolkit_fuzzer.py run --seconds N [--seed S] [--findings DIR]
  toolkit_fuzzer.py replay FINDING     exit 1 when it still fails
  toolkit_fuzzer.py minimize FINDING   writes FINDING's shortest failing
                                       message sequence beside it (.min.json)

Run it in a private network namespace: it uses 127.0.0.1:8000.
"""

import argparse
import base64
import collections
import json
import os
import random
import re
import select
import signal
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PORT = 8000
CALLBACK_MARKER = "___REMOTE_CALLBACK___"

ANSWER_BOUND = 1.0       # a call not answered by then is looked at more closely
HANG_BOUND = 5.0         # the host must serve a second connection within this
MODAL_BOUND = 10.0       # a modal call not ended by then although closed is stuck
MEMORY_LIMIT_KIB = 512 * 1024
SESSION_LENGTH = 2000    # messages per host before a fresh one
KEPT_MESSAGES = 200      # the messages a finding keeps, at least
KEPT_STDERR = 60

# Members that end or take over the host's own event loop: they end the
# session by the program's intent, not by a fault.
NEVER_SENT = re.compile(r"^(core|gui|widgets)\.Q(Core|Gui)?Application_(Exec|Exit|Quit)\d*$")


# ---------------------------------------------------------------- the table

def read_held_back(path):
    """The operations a run does not send, one a line ("widgets.QApplication_Style",
    "gui.QPolygon.SetPoint" for a class and the classes derived from it,
    "gui.QPolygon.*" for all their members, or a bare member name); "#"
    starts a comment."""
    held = set()
    if path:
        with open(path, encoding="utf-8") as fh:
            for line in fh:
                line = line.split("#", 1)[0].strip()
                if line:
                    held.add(line)
    return held


def load_table(path, held_back=frozenset()):
    with open(path, encoding="utf-8") as fh:
        table = json.load(fh)
    members = {}
    for wire, row in table.items():
        own = {m[0]: (m[1], m[2]) for m in row["members"]}
        members[wire] = dict(own)
    for wire, row in table.items():
        for base, names in row["inherited"].items():
            for name in names:
                # A hidden base overload is served under its qualified name
                # ("QWidget::AddAction"); its row is the base's own.
                own_name = name.rsplit("::", 1)[-1]
                if own_name in members.get(base, {}):
                    members[wire][name] = members[base][own_name]
    subclasses = collections.defaultdict(set)
    for wire in table:
        pending = [wire]
        while pending:
            current = pending.pop()
            subclasses[current].add(wire)
            pending.extend(table[current]["bases"] if current in table else [])
    ancestors = collections.defaultdict(set)
    for base, derived in subclasses.items():
        for d in derived:
            ancestors[d].add(base)

    def held(wire, name):
        return name in held_back or any(f"{a}.{name}" in held_back or f"{a}.*" in held_back
                                        for a in ancestors[wire])

    served = {w: sorted((name, row) for name, row in m.items() if not held(w, name))
              for w, m in members.items()}
    return {"classes": table, "members": served, "held": held, "held_back": set(held_back),
            "subclasses": {w: sorted(s) for w, s in subclasses.items()},
            "makers": [(w, m) for w, row in table.items() for m in row["made"]
                       if not NEVER_SENT.match(m[0]) and m[0] not in held_back]}


# ------------------------------------------------------------ HTTP exchange

def http_request(path, body, token):
    data = body.encode("utf-8")
    head = (f"POST {path} HTTP/1.1\r\nHost: 127.0.0.1:{PORT}\r\nContent-Type: text\r\n"
            f"Authorization: Bearer {token}\r\nContent-Length: {len(data)}\r\n\r\n")
    return head.encode("ascii") + data


class Exchange:
    """One request on its own connection, read without blocking."""

    def __init__(self, path, body, token):
        self.sock = socket.create_connection(("127.0.0.1", PORT), timeout=HANG_BOUND)
        self.sock.sendall(http_request(path, body, token))
        self.sock.setblocking(False)
        self.buffer = b""

    def poll(self, timeout):
        """The answer's body once complete; None while pending. A timeout of 0
        still takes what has come. Raises ConnectionError when the host closed
        the connection first."""
        deadline = time.monotonic() + timeout
        while True:
            body = self._complete()
            if body is not None:
                return body
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.sock], [], [], max(0.0, left))
            if not ready and left <= 0:
                return None
            if ready:
                try:
                    chunk = self.sock.recv(65536)
                except BlockingIOError:
                    continue
                if not chunk:
                    raise ConnectionError("the host closed the connection")
                self.buffer += chunk

    def _complete(self):
        end = self.buffer.find(b"\r\n\r\n")
        if end < 0:
            return None
        head = self.buffer[:end].decode("latin-1")
        match = re.search(r"(?im)^content-length:\s*(\d+)", head)
        length = int(match.group(1)) if match else 0
        if len(self.buffer) < end + 4 + length:
            return None
        status = int(head.split(" ", 2)[1])
        body = self.buffer[end + 4:end + 4 + length].decode("utf-8", "replace")
        self.buffer = self.buffer[end + 4 + length:]
        return status, body

    def send_more(self, path, body, token):
        """The next request on the same connection (a ReturnMessage)."""
        self.sock.settimeout(HANG_BOUND)
        self.sock.sendall(http_request(path, body, token))
        self.sock.setblocking(False)

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


# ------------------------------------------------------------------ the host

def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return f"signal {number}"


class Host:
    """One uihost on the offscreen platform, its stderr read line by line."""

    def __init__(self, program):
        self.token = os.urandom(32).hex()
        env = {k: v for k, v in os.environ.items()
               if k not in ("QT_QPA_PLATFORM", "UIHOST_TRACE", "UIHOST_TOKEN")}
        env.update(QT_QPA_PLATFORM="offscreen", UIHOST_TOKEN=self.token)
        self.lines = collections.deque(maxlen=KEPT_STDERR)
        self.line_count = 0
        self.lock = threading.Lock()
        self.proc = subprocess.Popen([program], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, env=env, cwd=os.path.dirname(program))
        self.callbacks = collections.deque()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.responder = threading.Thread(target=self._respond, daemon=True)
        self.responder.start()

    def _read(self):
        for raw in self.proc.stderr:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            with self.lock:
                self.lines.append(line[:2000])
                self.line_count += 1
            for marker, endpoint in (("sync:", "/syncCallIntoRemoteResponse"),
                                     ("async:", "/asyncCallIntoRemoteResponse")):
                if line.startswith(marker):
                    self.callbacks.append(endpoint)

    def _respond(self):
        # Each callback line gets the empty post of a callable without result.
        while self.proc.poll() is None:
            if not self.callbacks:
                time.sleep(0.01)
                continue
            endpoint = self.callbacks.popleft()
            try:
                exchange = Exchange(endpoint, "", self.token)
                exchange.poll(HANG_BOUND)
                exchange.close()
            except OSError:
                pass

    def wait_listening(self, timeout=30.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                return False
            try:
                socket.create_connection(("127.0.0.1", PORT), timeout=1).close()
                return True
            except OSError:
                time.sleep(0.02)
        return False

    def rss_kib(self):
        try:
            with open(f"/proc/{self.proc.pid}/status") as fh:
                for line in fh:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return 0

    def end_text(self):
        code = self.proc.poll()
        if code is None:
            return None
        return f"{signal_name(-code)}" if code < 0 else f"exit status {code}"

    def stderr_tail(self):
        with self.lock:
            return list(self.lines)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        self.reader.join(timeout=2)
        self.responder.join(timeout=2)


# ---------------------------------------------------------------- a session

def references_in(value):
    """Every ObjectReference in an answer, in document order."""
    if isinstance(value, dict):
        if isinstance(value.get("___pointer"), (int, float)) and isinstance(value.get("___className"), str):
            yield int(value["___pointer"]), value["___className"]
        else:
            for v in value.values():
                yield from references_in(v)
    elif isinstance(value, list):
        for v in value:
            yield from references_in(v)


def parse(text):
    try:
        return json.loads(text)
    except ValueError:
        return None


class Failure(Exception):
    def __init__(self, kind, detail):
        super().__init__(f"{kind}: {detail}")
        self.kind, self.detail = kind, detail


class Session:
    """One host and the calls sent to it. send() gives the decoded answer,
    or None for a call left pending in a modal loop; it raises Failure on a
    crash, a hang or the memory limit."""

    def __init__(self, program):
        self.host = Host(program)
        if not self.host.wait_listening():
            end = self.host.end_text() or "did not listen"
            self.host.stop()
            raise RuntimeError(f"uihost did not start: {end}")
        self.records = []      # {"send": text, "answer": text|None}
        self.pending = []      # (Exchange, record, when it went pending)
        self.peak_rss = self.host.rss_kib()
        self.stuck = 0
        self.last_deep_close = 0.0

    def _check_alive(self, patience=0.0):
        """Raises the crash when the host has ended, waiting up to `patience`
        for a host that is going (its connections drop before it is reaped)."""
        deadline = time.monotonic() + patience
        while True:
            end = self.host.end_text()
            if end == "exit status 0":
                raise Failure("ended", end)
            if end is not None:
                raise Failure("crash", end)
            if time.monotonic() >= deadline:
                return
            time.sleep(0.02)

    def _probe(self):
        """True when a fresh connection is served within the hang bound."""
        try:
            probe = Exchange("/syncCallIntoLocal", '["","","core.QCoreApplication_Instance",""]',
                             self.host.token)
            answered = probe.poll(HANG_BOUND)
            probe.close()
            return answered is not None
        except OSError:
            return False

    def _finish(self, exchange, record, timeout):
        """Follows one exchange through its BlockRequests; the final body,
        or None when it is still pending after `timeout`. A call that keeps
        asking for callbacks (a timer that fires while its modal loop is open)
        is pending too, its last BlockRequest answered: the program answers
        them for as long as the loop stays open."""
        started = time.monotonic()
        while True:
            try:
                answer = exchange.poll(timeout)
            except OSError:
                self._check_alive(patience=3.0)
                raise Failure("dropped", "the host closed the connection without an answer")
            if answer is None:
                return None
            status, body = answer
            value = parse(body)
            if (isinstance(value, list) and len(value) == 2 and value[0] == "___block"
                    and isinstance(value[1], str)):
                record["blocks"] = record.get("blocks", 0) + 1
                try:
                    exchange.send_more("/syncCallIntoLocal", '["___return",""]', self.host.token)
                except OSError:
                    self._check_alive(patience=3.0)
                    raise Failure("dropped", "the host closed the connection without an answer")
                if time.monotonic() - started > timeout:
                    return None
                continue
            record["answer"] = body
            record["status"] = status
            return body

    def send(self, text):
        record = {"send": text, "answer": None}
        self.records.append(record)
        self.last = record
        self._check_alive()
        try:
            exchange = Exchange("/syncCallIntoLocal", text, self.host.token)
        except OSError:
            self._check_alive(patience=3.0)
            raise Failure("hang", "the host accepts no connection")
        body = self._finish(exchange, record, ANSWER_BOUND)
        if body is None:
            self._check_alive()
            if not self._probe():
                self._check_alive()
                raise Failure("hang", f"no answer within {HANG_BOUND:.0f} s, and no other call served")
            record["pending"] = True
            self.pending.append((exchange, record, time.monotonic()))
            self.close_modals()
        else:
            exchange.close()
        self.poll_pending()
        self._check_alive()
        return parse(body) if body is not None else None

    def poll_pending(self):
        if self.pending and time.monotonic() - self.last_deep_close > 1.0:
            # A modal loop that is not the active modal widget (a file dialog
            # that is still starting): hide every modal top-level widget.
            self.last_deep_close = time.monotonic()
            self.close_modals(deep=True)
        still = []
        for exchange, record, since in self.pending:
            body = self._finish(exchange, record, 0)
            if body is not None:
                exchange.close()
                record["late"] = True
            elif time.monotonic() - since > MODAL_BOUND:
                # Closing its windows did not end it: give it up.
                exchange.close()
                self.stuck += 1
                record["stuck"] = True
            else:
                still.append((exchange, record, since))
        self.pending = still

    def close_modals(self, deep=False):
        """Hides the active modal widget and popup, as a user closes them;
        `deep`: every modal top-level widget too."""
        if deep:
            answer = self._quiet_call('["","","widgets.QApplication_TopLevelWidgets",""]')
            for handle, wire in list(references_in(answer))[-50:]:
                if self._quiet_call(json.dumps(["", handle, wire, "IsModal"])) is True:
                    self._quiet_call(json.dumps(["", handle, wire, "Hide"]))
        for getter in ("widgets.QApplication_ActiveModalWidget", "widgets.QApplication_ActivePopupWidget"):
            for _ in range(4):
                answer = self._quiet_call(f'["","","{getter}",""]')
                refs = list(references_in(answer))
                if not refs:
                    break
                handle, wire = refs[0]
                self._quiet_call(json.dumps(["", handle, wire, "Hide"]))
        # A modal dialog whose widget is not served (a static file dialog) is
        # closed through its window, as a user cancels it.
        for _ in range(4):
            refs = list(references_in(self._quiet_call('["","","gui.QGuiApplication_ModalWindow",""]')))
            if not refs:
                break
            handle, wire = refs[0]
            self._quiet_call(json.dumps(["", handle, wire, "Close"]))

    def _quiet_call(self, text):
        record = {"send": text, "answer": None, "closing": True}
        self.records.append(record)
        try:
            exchange = Exchange("/syncCallIntoLocal", text, self.host.token)
        except OSError:
            self._check_alive(patience=3.0)
            raise Failure("hang", "the host accepts no connection")
        body = self._finish(exchange, record, HANG_BOUND)
        if body is None:
            self._check_alive()
            raise Failure("hang", f"closing a modal loop got no answer within {HANG_BOUND:.0f} s")
        exchange.close()
        return parse(body)

    def check_memory(self):
        rss = self.host.rss_kib()
        self.peak_rss = max(self.peak_rss, rss)
        if rss > MEMORY_LIMIT_KIB:
            raise Failure("memory", f"resident set {rss // 1024} MB")

    def close(self):
        for exchange, _, _ in self.pending:
            exchange.close()
        self.pending = []
        self.host.stop()


# ----------------------------------------------------------- the generator

INTS = [0, 1, -1, 2, 3, 5, 7, 10, 16, 100, 255, 256, 1000, 4096, 65535, 65536, 100000,
        2**31 - 1, -2**31, 2**32, 2**53, -2**53]
FLOATS = [0.0, 0.5, 1.0, -1.0, 2.5, 100.0, 1e6, -1e6, 1e12, 1e300, -1e300, 1e-300]
TEXTS = ["", "x", "Hello", "&File", "Clicked: 0", "<b>bold</b>", "<i>it</i> & <u>u</u>",
         "%1 %2", "\u00e9\u00fc\u4e2d\U0001F600", "line\nbreak", "\t", "a" * 300, "1", "-5", "3.5",
         "#ff0000", "red", "Arial", "yyyy-MM-dd", "Ctrl+S", "https://example.com/x?y=1",
         "file:///tmp", "/tmp", "/nonexistent/x.png", ":/missing.png", "*.txt", "\\", "\"", "\u0000x"]


class Generator:
    def __init__(self, table, rng):
        self.t, self.rng = table, rng
        self.live = []        # (handle, wire)
        self.released = []    # (handle, wire)
        self.known_as = collections.defaultdict(set)  # handle: every class it was answered as
        self.made = set()     # handles that a constructor answered
        self.modal_pending = False  # a call waits in a modal loop

    # -- the pool
    def learn(self, answer, made=False):
        for handle, wire in references_in(answer):
            if made:
                self.made.add(handle)
            if wire in self.t["classes"] and (handle, wire) not in self.live:
                self.live.append((handle, wire))
                self.known_as[handle].add(wire)
                if len(self.live) > 400:
                    self.live.pop(self.rng.randrange(len(self.live)))

    def forget(self, handle):
        gone = [e for e in self.live if e[0] == handle]
        self.live = [e for e in self.live if e[0] != handle]
        self.released.extend(gone)
        self.released = self.released[-200:]

    def instances_of(self, wire):
        wanted = set(self.t["subclasses"].get(wire, [wire]))
        return [e for e in self.live if e[1] in wanted]

    # -- values
    def handle_of(self, wire):
        r = self.rng.random()
        if r < 0.75:
            matching = self.instances_of(wire)
            if matching:
                h, w = self.rng.choice(matching)
                return {"___className": w if self.rng.random() < 0.7 else wire, "___pointer": h}
        if r < 0.85 and self.released:
            h, w = self.rng.choice(self.released)
            return {"___className": w, "___pointer": h}
        if r < 0.95 and self.live:
            h, _ = self.rng.choice(self.live)  # a live object of any class
            return {"___className": wire, "___pointer": h}
        return {"___className": wire, "___pointer": self.rng.choice([0, 1, 2, 99999, 2**53, 2**64 - 1])}

    def value(self, kind):
        rng = self.rng
        tag, _, rest = kind.partition(":")
        if tag == "bool":
            return rng.random() < 0.5
        if tag == "int":
            return rng.choice(INTS) if rng.random() < 0.7 else rng.randrange(-3, 40)
        if tag == "float":
            return rng.choice(FLOATS) if rng.random() < 0.6 else round(rng.uniform(-50, 500), 2)
        if tag == "enum":
            values = [int(v) for v in rest.split(",") if v]
            return rng.choice(values) if values and rng.random() < 0.9 else rng.choice(INTS)
        if tag == "flags":
            mask = int(rest)
            return (rng.getrandbits(32) & mask) if rng.random() < 0.9 else rng.choice(INTS)
        if tag == "string":
            return self.text()
        if tag == "bytes":
            return base64.b64encode(bytes(rng.getrandbits(8) for _ in range(rng.choice([0, 1, 4, 16, 64])))).decode()
        if tag == "stringlist":
            return [self.text() for _ in range(rng.randrange(4))]
        if tag == "variant":
            return rng.choice([None, True, 3, -1, 2.5, "text", [1, "a"], {"k": 1}, self.text()])
        if tag in ("object", "item", "value"):
            nullable = rest.endswith("?")
            wire = rest.rstrip("?")
            if rng.random() < (0.3 if nullable else 0.05):
                return None
            return self.handle_of(wire)
        if tag in ("ints", "floats"):
            return [self.value(tag[:-1]) for _ in range(int(rest))]
        if tag == "keys":
            return self.text() if rng.random() < 0.7 else self.handle_of("gui.QKeySequence")
        if tag == "list":
            return [self.value(rest) for _ in range(rng.randrange(4))]
        if tag in ("out", "out?"):
            # The value going in, or null: nothing wanted back.
            return None if tag == "out?" and rng.random() < 0.4 else self.value(rest)
        if tag == "callback":
            return CALLBACK_MARKER
        return None  # absent, void

    def text(self):
        rng = self.rng
        r = rng.random()
        if r < 0.9:
            return rng.choice(TEXTS)
        if r < 0.97:
            return "".join(rng.choice("ab <>&/%1\u00e9") for _ in range(rng.randrange(1, 60)))
        return rng.choice(["<p>", "x", "<b>", "ab"]) * rng.choice([1000, 5000, 20000])

    def wrong_value(self):
        return self.value(self.rng.choice(["bool", "int", "float", "string", "stringlist", "variant",
                                           "object:core.QObject", "list:int"]))

    def arguments(self, kinds):
        args = []
        for kind in kinds:
            args.append(self.value(kind) if self.rng.random() < 0.9 else self.wrong_value())
        r = self.rng.random()
        if r < 0.03 and args:
            args.pop()
        elif r < 0.06:
            args.append(self.wrong_value())
        return args

    def may_release(self, handle):
        """False where the held-back list says "release:only-made" (the
        program's own objects only) or "release:not-while-modal"."""
        held = self.t.get("held_back", ())
        if "release:only-made" in held and handle not in self.made:
            return False
        return not ("release:not-while-modal" in held and self.modal_pending)

    # -- messages
    def next_message(self):
        """(message, what it does): "make", "release" (with the handle), "call"."""
        rng = self.rng
        r = rng.random()
        if not self.live or r < 0.25:
            wire, (op, kinds, _) = rng.choice(self.t["makers"])
            return ["", "", op, ""] + self.arguments(kinds), ("make", None)
        if r < 0.32:
            handle, wire = rng.choice(self.live)
            row = self.t["classes"][wire]
            served = dict(self.t["members"].get(wire, []))
            release = "DeleteLater" if row["receiver"] == "object" else "Destroy" + wire.split(".", 1)[1]
            if release in served and self.may_release(handle) and not any(
                    self.t["held"](known, release) for known in self.known_as.get(handle, ())):
                return ["", handle, wire, release], ("release", handle)
        if r < 0.35 and self.released:
            handle, wire = rng.choice(self.released)
        else:
            handle, wire = rng.choice(self.live)
        members = self.t["members"].get(wire)
        if not members:
            return ["", "", "core.QCoreApplication_Instance", ""], ("make", None)
        name, (kinds, _) = rng.choice(members)
        releasing = name == "DeleteLater" or name.startswith("Destroy")
        if (releasing and not self.may_release(handle)) or any(
                self.t["held"](known, name) for known in self.known_as.get(handle, ())):
            # Held back for what the object really is, whatever class this message names.
            return ["", "", "core.QCoreApplication_Instance", ""], ("make", None)
        if rng.random() < 0.03:
            wire = rng.choice(list(self.t["classes"]))  # the handle under a wrong class
        return ["", handle, wire, name] + self.arguments(kinds), ("call", None)


# ------------------------------------------------------------ the findings

def operation_of(text):
    message = parse(text)
    if isinstance(message, list) and len(message) >= 4:
        return message[2] if message[1] == "" else f"{message[2]}.{message[3]}"
    return "?"


def save_finding(folder, number, failure, session, seed, session_number):
    os.makedirs(folder, exist_ok=True)
    last = session.records[-1]["send"] if session.records else ""
    name = re.sub(r"[^A-Za-z0-9_.-]", "_", f"{number:04d}-{failure.kind}-{operation_of(last)}")[:120]
    path = os.path.join(folder, name + ".json")
    kept = session.records if len(session.records) <= SESSION_LENGTH else session.records[-KEPT_MESSAGES:]
    with open(path, "w", encoding="utf-8") as fh:
        json.dump({"kind": failure.kind, "detail": failure.detail, "seed": seed, "session": session_number,
                   "last": last, "from_start": len(kept) == len(session.records),
                   "messages": kept, "stderr": session.host.stderr_tail()}, fh, indent=0)
        fh.write("\n")
    return path


# ------------------------------------------------------------------ commands

def host_program(options):
    return os.path.abspath(options.host or os.path.join(ROOT, "build", "bin", "uihost"))


def run(options):
    held_back = read_held_back(options.held_back)
    table = load_table(options.table, held_back)
    if held_back:
        print(f"toolkit-fuzz: {len(held_back)} operations held back, as {options.held_back} lists",
              flush=True)
    rng = random.Random(options.seed)
    deadline = time.monotonic() + options.seconds
    counts = collections.Counter()
    findings = []
    peak = 0
    session_number = 0
    sent = 0
    program = host_program(options)
    while time.monotonic() < deadline:
        session_number += 1
        session = Session(program)
        gen = Generator(table, random.Random(rng.getrandbits(64)))
        failure = None
        try:
            for n in range(SESSION_LENGTH):
                if time.monotonic() >= deadline:
                    break
                gen.modal_pending = bool(session.pending)
                message, (what, handle) = gen.next_message()
                answer = session.send(json.dumps(message, ensure_ascii=False))
                sent += 1
                if answer is not None:
                    gen.learn(answer, made=".NewQ" in message[2])
                if what == "release" and session.last.get("answer") == "null":
                    gen.forget(handle)
                session.check_memory()  # after every message, so a finding ends with its cause
        except Failure as f:
            failure = f
        peak = max(peak, session.peak_rss, session.host.rss_kib())
        counts["stuck modal calls"] += session.stuck
        if failure and failure.kind == "ended":
            # It closed its last window, or was told to quit: a fresh host goes on.
            counts["ended"] += 1
            failure = None
        if failure:
            counts[failure.kind] += 1
            path = save_finding(options.findings, len(findings) + 1, failure, session, options.seed, session_number)
            findings.append((failure, path))
            print(f"toolkit-fuzz: {failure.kind} ({failure.detail}) after "
                  f"{operation_of(session.records[-1]['send'])}: {path}", flush=True)
        session.close()
    print(f"toolkit-fuzz: {sent} messages in {options.seconds:.0f} s, {session_number} hosts, "
          f"{counts['crash']} crashes, {counts['hang']} hangs, {counts['dropped']} dropped "
          f"connections, {counts['memory']} over "
          f"{MEMORY_LIMIT_KIB // 1024} MB, {counts['stuck modal calls']} stuck modal calls, "
          f"{counts['ended']} hosts ended by their last window, "
          f"peak resident set {peak // 1024} MB", flush=True)
    return 1 if findings else 0


def replay_records(program, records, sent=None):
    """Sends the messages on a fresh host, handles of answers mapped to the
    fresh host's (what it sent goes to `sent`). The Failure it met, or None."""
    session = Session(program)
    mapping = {}
    sent = [] if sent is None else sent

    def mapped(value):
        if isinstance(value, dict):
            if "___pointer" in value and isinstance(value["___pointer"], int):
                return {**value, "___pointer": mapping.get(value["___pointer"], value["___pointer"])}
            return {k: mapped(v) for k, v in value.items()}
        if isinstance(value, list):
            return [mapped(v) for v in value]
        return value

    try:
        for record in records:
            if record.get("closing"):
                continue  # the replay closes its own modal loops
            message = parse(record["send"])
            if isinstance(message, list) and len(message) > 1 and isinstance(message[1], int):
                message[1] = mapping.get(message[1], message[1])
            text = json.dumps(mapped(message), ensure_ascii=False)
            sent.append({"send": text, "answer": None})
            answer = session.send(text)
            sent[-1]["answer"] = session.last.get("answer")
            recorded = parse(record["answer"]) if record.get("answer") else None
            for (old, _), (new, _) in zip(references_in(recorded), references_in(answer)):
                mapping[old] = new
            session.check_memory()
        time.sleep(0.3)  # a deferred deletion runs after the answer
        session._check_alive()
        session._probe()
        session._check_alive()
        return None
    except Failure as f:
        return f
    finally:
        session.close()


def replay(options):
    with open(options.finding, encoding="utf-8") as fh:
        finding = json.load(fh)
    failure = replay_records(host_program(options), finding["messages"])
    if failure:
        print(f"toolkit-fuzz: replayed: {failure.kind} ({failure.detail})")
        return 1
    print("toolkit-fuzz: replayed: no failure")
    return 0


def minimize(options):
    """Removes chunks of messages while the same kind of failure stays."""
    with open(options.finding, encoding="utf-8") as fh:
        finding = json.load(fh)
    program = host_program(options)
    records = [r for r in finding["messages"] if not r.get("closing")]

    def fails(candidate):
        f = replay_records(program, candidate)
        return f is not None and f.kind == finding["kind"]

    out = re.sub(r"\.json$", "", options.finding) + ".min.json"

    def save(kept):
        with open(out, "w", encoding="utf-8") as fh:
            json.dump({**finding, "messages": kept, "from_start": True}, fh, indent=0)
            fh.write("\n")

    if not fails(records):
        print("toolkit-fuzz: the finding does not replay")
        return 1
    # The failure happens at or before the last message: cut everything after it first.
    chunk = max(1, len(records) // 2)
    while chunk >= 1:
        start = 0
        while start < len(records) - 1:
            candidate = records[:start] + records[start + chunk:]
            if candidate and candidate[-1] is records[-1] and fails(candidate):
                records = candidate
                print(f"toolkit-fuzz: {len(records)} messages", flush=True)
                save(records)  # a minimisation cut short keeps its best so far
            else:
                start += chunk
        chunk //= 2
    # The shortest sequence as a fresh host numbers its objects.
    fresh = []
    replay_records(program, records, fresh)
    records = fresh or records
    save(records)
    for record in records:
        print(record["send"])
    print(f"toolkit-fuzz: {len(records)} messages in {out}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", help="the uihost to run (default build/bin/uihost)")
    parser.add_argument("--table", default=os.path.join(HERE, "toolkit_table.json"))
    sub = parser.add_subparsers(dest="command", required=True)
    r = sub.add_parser("run")
    r.add_argument("--seconds", type=float, default=60)
    r.add_argument("--seed", type=int, default=1)
    r.add_argument("--findings", default=os.path.join(ROOT, "build", "toolkit-findings"))
    r.add_argument("--held-back", help="a file of operations not to send (see read_held_back)")
    for name in ("replay", "minimize"):
        p = sub.add_parser(name)
        p.add_argument("finding")
    options = parser.parse_args()
    return {"run": run, "replay": replay, "minimize": minimize}[options.command](options)


if __name__ == "__main__":
    sys.exit(main())
