#!/usr/bin/env python3
"""End-to-end test of four value widgets wired in a ring (slider -> scroll
bar -> dial -> spin box -> slider, each valueChanged to the next setValue),
dragged fast with real input: xdotool moves the mouse across the slider in
steps of a few milliseconds, back and forth, six times, under Xvfb.

Checks: the host never crashes and the program keeps running; once the input
stops, all four widgets show one value (with connections inside the host,
the one where the last drag ended);
with connections inside the host no callback goes to the program, with
program-side handlers callbacks do and are all answered. A screenshot of
the window is saved.

Usage: chained_widgets.py --bin-dir DIR --shots DIR --wiring host|handlers|concurrent
("concurrent": the handlers delivered concurrently, as before they ran in
order; not a test of its own, a baseline to compare with by hand)
Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool or ImageMagick).
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import user_session  # noqa: E402
from user_session import Failure, call_host, wait_for  # noqa: E402

WIDGETS = [("widgets.NewQSlider2", "widgets.QSlider"), ("widgets.NewQScrollBar2", "widgets.QScrollBar"),
           ("widgets.NewQDial", "widgets.QDial"), ("widgets.NewQSpinBox", "widgets.QSpinBox")]
DRAGS = 6
STEPS = 40  # mouse moves per drag


class ChainSession(user_session.Session):
    PROGRAM = "vorn-chained-widgets"

    def __init__(self, bin_dir, shots_dir, wiring):
        super().__init__(bin_dir, shots_dir)
        self.wiring = wiring

    def widgets(self):
        found = []
        for operation, cls in WIDGETS:
            (handle, answered), = self.trace.answered_handles(operation)
            if answered != cls:
                raise Failure(f"{operation} answered a {answered}")
            found.append((handle, cls))
        return found

    def values(self):
        return [call_host(["", handle, cls, "Value"]) for handle, cls in self.widgets()]

    def expect_alive(self):
        if self.program.poll() is not None:
            raise Failure(f"the program ended with status {self.program.returncode}")
        if len(self.host_pids()) != 1:
            raise Failure("the host is gone")

    def drag(self, window, y, start_x, end_x):
        """One fast drag with the left button from start_x to end_x at height y."""
        moves = []
        for i in range(1, STEPS + 1):
            moves += ["mousemove", "--window", window, start_x + (end_x - start_x) * i // STEPS, y,
                      "sleep", "0.004"]
        self.xdotool("mousemove", "--window", window, start_x, y, "mousedown", "1", *moves, "mouseup", "1")

    def settled_values(self):
        """The four values once they have stayed the same for half a second."""
        last, since = None, time.monotonic()
        deadline = time.monotonic() + user_session.WAIT
        while time.monotonic() < deadline:
            now = self.values()
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= 0.5:
                return now
            time.sleep(0.05)
        raise Failure(f"the values never settled; last {last}")

    def run(self):
        user_session.wait_for_port_free()
        self.start_xvfb()
        self.start_program([self.wiring])
        title = "Chained in the host" if self.wiring == "host" else "Chained by handlers"
        window = self.find_window(title)
        user_session.HOST_HEADERS["Authorization"] = f"Bearer {self.host_token()}"
        wait_for("the window to be shown", lambda: self.trace.method_calls("Show"))
        wait_for("the four widgets", lambda: len(self.values()) == 4)
        if self.values() != [0, 0, 0, 0]:
            raise Failure(f"the widgets start at {self.values()}")

        (slider, slider_cls), = self.trace.answered_handles("widgets.NewQSlider2")
        x, y = call_host(["", slider, slider_cls, "Pos"])  # the slider's parent is the window
        w, h = call_host(["", slider, slider_cls, "Size"])
        left, right, middle = x + 2, x + w - 3, y + h // 2
        for i in range(DRAGS):
            # Back and forth, each drag starting at the handle where the last ended.
            if i % 2 == 0:
                self.drag(window, middle, left, right + 40)
            else:
                self.drag(window, middle, right, max(0, left - 40))
            self.expect_alive()
        values = self.settled_values()
        self.expect_alive()
        self.screenshot(window, f"chained-widgets-{self.wiring}.png")
        if len(set(values)) != 1:
            raise Failure(f"after the drags the widgets show four values: {values}")
        # Inside the host each step of the drag runs the whole ring before the
        # next mouse event, as in Qt, so the ring ends where the mouse did.
        # Handlers run later than the events that asked for them: a handler's
        # setValue may move the slider under the mouse to an older value, so
        # a drag may start off its handle; all four still agree.
        want = 0 if DRAGS % 2 == 0 else 99
        if self.wiring == "host" and values[0] != want:
            raise Failure(f"after the drags the widgets show {values[0]}, where the mouse left {want}")

        callbacks = self.trace.count("callback")
        if self.wiring == "host" and callbacks != 0:
            raise Failure(f"connections inside the host sent {callbacks} callbacks to the program")
        if self.wiring != "host" and callbacks == 0:
            raise Failure("the handlers were never asked for")
        with open(os.path.join(self.work, "stderr.txt"), errors="replace") as f:
            err = f.read()
        for bad in ("crashed", "nest deeper", "nests deeper", "callback request refused"):
            if bad in err:
                raise Failure(f"the program's stderr says {bad!r}: {err[-2000:]}")

        self.close_window(window)
        status = wait_for("the program to end", lambda: self.program.poll() is not None or None,
                          step=0.1) and self.program.returncode
        if status != 0:
            raise Failure(f"the program ended with status {status}")
        print(f"passed ({self.wiring}): {DRAGS} fast drags of {STEPS} steps, no crash, all four show {values[0]}, "
              f"{callbacks} callbacks")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--shots", required=True)
    parser.add_argument("--wiring", choices=["host", "handlers", "concurrent"], required=True)
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "import"):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is not installed")
            return 77
    session = ChainSession(os.path.abspath(args.bin_dir), os.path.abspath(args.shots), args.wiring)
    failed = False
    try:
        session.run()
    except (Failure, subprocess.SubprocessError, OSError, ValueError, KeyError) as problem:
        failed = True
        print(f"FAILED: {problem}", file=sys.stderr)
        for name in ("stdout.txt", "stderr.txt"):
            path = os.path.join(session.work, name)
            if os.path.exists(path):
                with open(path, errors="replace") as f:
                    print(f"--- program {name}:\n{f.read()[-4000:]}", file=sys.stderr)
    finally:
        session.cleanup(keep=failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
