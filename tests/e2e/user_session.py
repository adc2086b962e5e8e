#!/usr/bin/env python3
"""End-to-end test as a user: the real program and the real host on an X
server of their own (Xvfb), driven by mouse and keyboard through xdotool.

Checks: the main window appears; three clicks on "Click Me!" make the label
read "Clicked: 3"; after 12 and after 100 clicks the screen shows the whole
count; File > Open shows "Custom Message" with its whole message above its
Close button, which closes it; clicks still count; opening again works;
closing the main window ends the host and then the program, with status 0.
Screenshots of the main window and of the dialog are saved as PNG. Every wait
is bounded.

Where the widgets are is read from the host's call trace (UIHOST_TRACE): it
names each widget's handle and how layouts nest them, and the host answers
each widget's position inside its parent ("Pos"), its size ("Size") and the
size it asks for ("SizeHint"). What the screen shows is read back with OCR
(tesseract) from a screenshot.

Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool, ImageMagick or
tesseract).
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import close_x11_window  # noqa: E402
from session_main import session_main  # noqa: E402
from xvfb import start_xvfb  # noqa: E402

WAIT = 20.0  # seconds; the bound of every wait


class Failure(Exception):
    pass


def wait_for(what, predicate, timeout=WAIT, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")


# The launch token of the host under test, so that the test's own calls are
# served like the program's. The host takes it out of its environment at
# start, so a wrapper in uihost's place hands it to the test before it
# becomes the real host (exec keeps its pid, which the program checks).
HOST_HEADERS = {}
HOST_WRAPPER = """#!/bin/sh
umask 077
printf '%s' "$UIHOST_TOKEN" > "$(dirname "$0")/host-token"
exec "$(dirname "$0")/uihost-real" "$@"
"""


def call_host(message):
    request = urllib.request.Request("http://127.0.0.1:8000/syncCallIntoLocal",
                                     data=json.dumps(message).encode(), method="POST",
                                     headers={"Content-Type": "text", **HOST_HEADERS})
    with urllib.request.urlopen(request, timeout=WAIT) as reply:
        return json.loads(reply.read() or b"null")


def wait_for_port_free():
    """Waits until 127.0.0.1:8000 can be bound as the host binds it (SO_REUSEADDR):
    no listener left, and no TIME_WAIT of a server that did not set SO_REUSEADDR."""
    def bindable():
        with socket.socket() as probe:
            probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                probe.bind(("127.0.0.1", 8000))
                return True
            except OSError:
                return False
    wait_for("port 8000 to be free", bindable, timeout=90, step=0.2)


class Trace:
    """The host's call trace: one JSON line per served call or event."""

    def __init__(self, path):
        self.path = path

    def entries(self):
        try:
            with open(self.path, encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def calls(self):
        return [e for e in self.entries() if "call" in e]

    def answered_handles(self, operation, first_arg=None):
        """(handle, class) of each answer to a static operation or method of that name."""
        handles = []
        for e in self.calls():
            c = e["call"]
            if not (isinstance(c, list) and len(c) >= 4):
                continue
            name = c[2] if c[1] == "" else c[3]
            if name == operation and (first_arg is None or (len(c) > 4 and c[4] == first_arg)):
                answer = json.loads(e["answer"])
                handles.append((answer["___pointer"], answer["___className"]))
        return handles

    def method_calls(self, method):
        return [e["call"] for e in self.calls()
                if isinstance(e["call"], list) and len(e["call"]) >= 4 and e["call"][3] == method]

    def count(self, event):
        return sum(1 for e in self.entries() if e.get("event") == event)

    def widget_parents(self):
        """handle -> (parent handle, parent class) as layouts and central widgets nest them."""
        layout_owner, layout_parent, parent_of, classes = {}, {}, {}, {}
        for c in (e["call"] for e in self.calls()):
            if not (isinstance(c, list) and len(c) >= 5 and isinstance(c[1], int)):
                continue
            target, cls, method, arg = c[1], c[2], c[3], c[4]
            classes[target] = cls
            ref = arg if isinstance(arg, dict) and "___pointer" in arg else None
            if ref:
                classes[ref["___pointer"]] = ref["___className"]
            if method == "SetLayout" and ref:
                layout_owner[ref["___pointer"]] = target
            elif method == "AddLayout" and ref:
                layout_parent[ref["___pointer"]] = target
            elif method == "AddWidget" and ref:
                parent_of[ref["___pointer"]] = ("layout", target)
            elif method == "SetCentralWidget" and ref:
                parent_of[ref["___pointer"]] = ("widget", target)

        def owner(layout):
            while layout not in layout_owner and layout in layout_parent:
                layout = layout_parent[layout]
            return layout_owner.get(layout)

        result = {}
        for child, (kind, target) in parent_of.items():
            parent = target if kind == "widget" else owner(target)
            if parent is not None:
                result[child] = (parent, classes.get(parent))
        return result, classes


class Session:
    PROGRAM = "vorn-qt-example"  # the program under test, from --bin-dir

    def __init__(self, bin_dir, shots_dir):
        self.bin_dir = bin_dir
        self.shots_dir = shots_dir
        self.work = tempfile.mkdtemp(prefix="vorn-e2e-")
        self.trace = Trace(os.path.join(self.work, "trace.jsonl"))
        self.xvfb = None
        self.program = None
        self.display = None

    # ---- X server and tools -------------------------------------------
    def start_xvfb(self):
        self.xvfb, self.display = start_xvfb(WAIT)
        if self.display is None:
            raise Failure("Xvfb did not start")

    def env(self):
        env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "UIHOST_TRACE")}
        env["DISPLAY"] = self.display
        return env

    def xdotool(self, *args, check=True):
        done = subprocess.run(["xdotool", *map(str, args)], env=self.env(), capture_output=True,
                              text=True, timeout=WAIT + 5)
        if check and done.returncode != 0:
            raise Failure(f"xdotool {' '.join(map(str, args))} failed: {done.stderr.strip()}")
        return done.stdout.strip()

    def find_window(self, name):
        out = self.xdotool("search", "--sync", "--onlyvisible", "--name", f"^{name}$")
        return out.splitlines()[0]

    def visible_windows(self, name):
        out = self.xdotool("search", "--onlyvisible", "--name", f"^{name}$", check=False)
        return out.splitlines()

    def screenshot(self, window, name):
        os.makedirs(self.shots_dir, exist_ok=True)
        path = os.path.join(self.shots_dir, name)
        subprocess.run(["import", "-window", window, path], env=self.env(), check=True,
                       timeout=WAIT, capture_output=True)
        print(f"screenshot: {path}")
        return path

    def read_screen(self, window, rect, single_line, characters=None):
        """The text OCR reads in `rect` (x, y, w, h inside the window) of a fresh
        screenshot, enlarged four times; lines joined by one space."""
        shot = os.path.join(self.work, "ocr-window.png")
        region = os.path.join(self.work, "ocr-region.png")
        subprocess.run(["import", "-window", window, shot], env=self.env(), check=True,
                       timeout=WAIT, capture_output=True)
        x, y, w, h = rect
        subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-colorspace", "Gray",
                        "-resize", "400%", region], check=True, timeout=WAIT, capture_output=True)
        command = ["tesseract", region, "-", "--psm", "7" if single_line else "6"]
        if characters:
            command += ["-c", f"tessedit_char_whitelist={characters}"]
        done = subprocess.run(command, check=True, timeout=WAIT, capture_output=True, text=True)
        return " ".join(done.stdout.split())

    def close_window(self, window):
        """Sends WM_DELETE_WINDOW, as a window manager does for the close button."""
        close_x11_window.close_window(self.display, window)

    # ---- the program ---------------------------------------------------
    def start_program(self, args=()):
        """Starts PROGRAM (with `args`) from the scratch directory, with uihost
        beside it behind the wrapper that hands its launch token on."""
        for name in (self.PROGRAM, "uihost"):
            source = os.path.join(self.bin_dir, name)
            if not os.access(source, os.X_OK):
                raise Failure(f"{source} is missing; build it first")
        shutil.copy2(os.path.join(self.bin_dir, self.PROGRAM), self.work)
        shutil.copy2(os.path.join(self.bin_dir, "uihost"), os.path.join(self.work, "uihost-real"))
        wrapper = os.path.join(self.work, "uihost")
        with open(wrapper, "w") as fh:
            fh.write(HOST_WRAPPER)
        os.chmod(wrapper, 0o755)
        env = self.env()
        env["UIHOST_TRACE"] = self.trace.path
        self.out = open(os.path.join(self.work, "stdout.txt"), "w")
        self.err = open(os.path.join(self.work, "stderr.txt"), "w")
        self.program = subprocess.Popen([f"./{self.PROGRAM}", *args], cwd=self.work, env=env,
                                        stdout=self.out, stderr=self.err)

    def close_and_expect_both_ended(self, main):
        """With one host running, closes the main window; the program must
        then end with status 0, and its host end too."""
        hosts = self.host_pids()
        if len(hosts) != 1:
            raise Failure(f"expected one running host, found {hosts}")
        self.close_window(main)
        status = wait_for("the program to end", lambda: self.program.poll() is not None or None,
                          step=0.1) and self.program.returncode
        if status != 0:
            raise Failure(f"the program ended with status {status}")
        wait_for("the host to end", lambda: not self.host_pids())

    def host_token(self):
        """The launch token that the wrapper in uihost's place handed on."""
        token_file = os.path.join(self.work, "host-token")
        return wait_for("the host's launch token",
                        lambda: open(token_file).read() if os.path.exists(token_file) else None)

    def host_pids(self):
        found = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                exe = os.readlink(f"/proc/{pid}/exe")
            except OSError:
                continue
            if exe == os.path.join(self.work, "uihost-real"):
                found.append(int(pid))
        return found

    # ---- widgets -------------------------------------------------------
    def offset_in_window(self, handle, cls):
        """Position of a widget inside its top-level window, through the nesting in the trace."""
        parents, classes = self.trace.widget_parents()
        x = y = 0
        while handle in parents:
            pos = call_host(["", handle, cls, "Pos"])
            x, y = x + pos[0], y + pos[1]
            handle, cls = parents[handle]
        return x, y

    def rect_in_window(self, handle, cls):
        x, y = self.offset_in_window(handle, cls)
        w, h = call_host(["", handle, cls, "Size"])
        return x, y, w, h

    def click_widget(self, window, handle, cls, times=1):
        x, y, w, h = self.rect_in_window(handle, cls)
        self.xdotool("mousemove", "--window", window, x + w // 2, y + h // 2)
        if times == 1:
            self.xdotool("click", 1)
        else:
            self.xdotool("click", "--repeat", times, "--delay", 40, 1)

    def expect_inside_parents(self, handle, cls):
        """Each widget from `handle` up to its window lies wholly inside its
        parent, so no parent cuts any of it off."""
        parents, _ = self.trace.widget_parents()
        while handle in parents:
            x, y = call_host(["", handle, cls, "Pos"])
            w, h = call_host(["", handle, cls, "Size"])
            parent, parent_cls = parents[handle]
            pw, ph = call_host(["", parent, parent_cls, "Size"])
            if x < 0 or y < 0 or x + w > pw or y + h > ph:
                raise Failure(f"{cls} {handle} at {x},{y} sized {w}x{h} sticks out of its parent of {pw}x{ph}")
            handle, cls = parent, parent_cls

    def label_text(self):
        (label, cls), = self.trace.answered_handles("widgets.NewQLabel2", "Clicked: 0")
        return call_host(["", label, cls, "Text"])

    def shown_counts(self):
        return [c[4] for c in self.trace.method_calls("SetText") if str(c[4]).startswith("Clicked: ")]

    def click_me(self, main, times, expect_from, burst=False):
        """Clicks "Click Me!" `times` times, one by one (each waited for) or in
        one burst of real clicks, and waits for the label to show the last count."""
        (button, cls), = self.trace.answered_handles("widgets.NewQPushButton2", "Click Me!")
        last = expect_from + times - 1
        if burst:
            self.click_widget(main, button, cls, times)
        for i in range(times):
            if not burst:
                self.click_widget(main, button, cls)
            want = f"Clicked: {expect_from + i}"
            wait_for(f'"{want}" on the label', lambda: want in self.shown_counts())
        wait_for(f'the label to read "Clicked: {last}"', lambda: self.label_text() == f"Clicked: {last}")

    def expect_count_shown(self, main, count):
        """The label shows "Clicked: <count>" whole and centred: it is as large as
        it asks to be, inside its parents and centred in the panel, and OCR
        reads exactly that text across the window at the label's height."""
        (label, cls), = self.trace.answered_handles("widgets.NewQLabel2", "Clicked: 0")
        want = f"Clicked: {count}"

        def whole():
            w, h = call_host(["", label, cls, "Size"])
            hint_w, hint_h = call_host(["", label, cls, "SizeHint"])
            return w >= hint_w and h >= hint_h
        wait_for(f'the label to be as wide as "{want}" asks', whole)
        self.expect_inside_parents(label, cls)
        parents, _ = self.trace.widget_parents()
        content, _ = parents[label]
        panel, panel_cls = parents[content]
        x, y, w, h = self.rect_in_window(label, cls)
        px, _, pw, _ = self.rect_in_window(panel, panel_cls)
        if abs((x - px) * 2 + w - pw) > 2:
            raise Failure(f"the label ({x}, width {w}) is not centred in the panel ({px}, width {pw})")
        (window, window_cls), = self.trace.answered_handles("widgets.NewQMainWindow")
        main_w, _ = call_host(["", window, window_cls, "Size"])
        read = ""
        for _ in range(10):  # the label may not have been painted yet
            read = self.read_screen(main, (0, y, main_w, h), True, "Clicked:0123456789")
            if read.replace(" ", "") == want.replace(" ", ""):
                print(f'the screen shows "{want}" whole: label {w}x{h} in a panel {pw} wide')
                return
            time.sleep(0.2)
        raise Failure(f'the screen shows "{read}" where the label reads "{want}"')

    def expect_message_shown(self, dialog):
        """The dialog shows its whole message, inside the dialog, above Close."""
        message, cls = self.trace.answered_handles("widgets.NewQLabel2",
                                                   "This is a custom, modern message box.")[-1]
        close, close_cls = self.trace.answered_handles("widgets.NewQPushButton2", "Close")[-1]
        self.expect_inside_parents(message, cls)
        x, y, w, h = self.rect_in_window(message, cls)
        _, close_y, _, _ = self.rect_in_window(close, close_cls)
        if y + h > close_y:
            raise Failure(f"the message (bottom {y + h}) overlaps the Close button (top {close_y})")
        want = "This is a custom, modern message box."
        dialog_handle, dialog_cls = self.trace.answered_handles("widgets.NewQDialog")[-1]
        dialog_w, _ = call_host(["", dialog_handle, dialog_cls, "Size"])
        read = ""
        for _ in range(10):
            read = self.read_screen(dialog, (0, y, dialog_w, h), False)
            if read == want:
                print(f'the dialog shows "{want}" whole: message {w}x{h}, Close at {close_y}')
                return
            time.sleep(0.2)
        raise Failure(f'the dialog shows "{read}" where its message is "{want}"')

    def open_dialog(self, main, opened_before):
        (bar, cls), = self.trace.answered_handles("MenuBar")
        _, height = call_host(["", bar, cls, "Size"])
        self.xdotool("mousemove", "--window", main, 18, height // 2)
        self.xdotool("click", 1)
        time.sleep(0.3)  # the menu pops up
        self.xdotool("key", "o")
        wait_for("the Exec of a new dialog",
                 lambda: len(self.trace.method_calls("Exec")) == opened_before + 1)
        return self.find_window("Custom Message")

    def close_dialog(self, dialog, finished_before):
        close, cls = self.trace.answered_handles("widgets.NewQPushButton2", "Close")[-1]
        self.click_widget(dialog, close, cls)
        wait_for("the dialog's Exec to be answered",
                 lambda: self.trace.count("exec-finished") == finished_before + 1)
        wait_for("the dialog to disappear", lambda: not self.visible_windows("Custom Message"))

    # ---- the scenario --------------------------------------------------
    def run(self):
        wait_for_port_free()
        self.start_xvfb()
        self.start_program()
        main = self.find_window("Vorn Qt Example")
        HOST_HEADERS["Authorization"] = f"Bearer {self.host_token()}"
        wait_for("the start-up calls", lambda: self.trace.method_calls("Show"))
        if self.label_text() != "Clicked: 0":
            raise Failure("the label does not start at Clicked: 0")
        self.screenshot(main, "main-window-start.png")

        self.click_me(main, 3, expect_from=1)
        self.click_me(main, 9, expect_from=4, burst=True)
        self.expect_count_shown(main, 12)
        self.screenshot(main, "main-window.png")

        dialog = self.open_dialog(main, opened_before=0)
        if self.shown_counts()[-1] != "Clicked: 12":
            raise Failure("opening the dialog changed the count")
        self.expect_message_shown(dialog)
        self.screenshot(dialog, "custom-message.png")
        self.close_dialog(dialog, finished_before=0)

        self.click_me(main, 88, expect_from=13, burst=True)
        self.expect_count_shown(main, 100)
        self.screenshot(main, "main-window-100.png")
        dialog = self.open_dialog(main, opened_before=1)
        self.close_dialog(dialog, finished_before=1)
        self.click_me(main, 1, expect_from=101)

        self.close_and_expect_both_ended(main)
        print("passed: clicks counted and shown whole, the dialog's message shown whole, dialog opened and "
              "closed twice, both processes ended, status 0")

    def cleanup(self, keep):
        for process in (self.program, self.xvfb):
            if process is not None and process.poll() is None:
                process.kill()
                process.wait(timeout=WAIT)
        for pid in self.host_pids():
            try:
                os.kill(pid, 9)
            except OSError:
                pass
        if keep:
            print(f"left for inspection: {self.work}")
        else:
            shutil.rmtree(self.work, ignore_errors=True)


def main():
    return session_main(Session, __doc__.splitlines()[0], "directory of vorn-qt-example and uihost",
                        ("Xvfb", "xdotool", "import", "convert", "tesseract"),
                        (Failure, subprocess.SubprocessError, OSError, ValueError, KeyError))


if __name__ == "__main__":
    sys.exit(main())
