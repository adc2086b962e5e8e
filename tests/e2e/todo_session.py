#!/usr/bin/env python3
"""End-to-end test of the to-do example (vorn-todo) as a user: the real
program and the real host on an X server of their own (Xvfb), driven by mouse
and keyboard through xdotool.

Types two items and adds them with Return, a third with the Add button, ticks
one, filters by "Open", moves the text size slider, answers "Clear done"
(Ctrl+Shift+D) first No and then Yes, and closes the window. After each step
it reads the widgets back from the host: the window title, the status bar,
the items' texts, check and visibility states, their font size. Saves
screenshots of the window and of the confirmation box. Every wait is bounded.

Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool or import).
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from session_main import session_main  # noqa: E402
from host_reads import HostReads  # noqa: E402
from user_session import Failure, Session, wait_for, wait_for_port_free  # noqa: E402

PROGRAM = "vorn-todo"


class TodoSession(HostReads, Session):
    PROGRAM = PROGRAM

    # ---- the host ------------------------------------------------------
    def item(self, text):
        return self.created("widgets.NewQCheckBox2", text)

    def expect_counts(self, open_count, done_count):
        self.expect("the window title", lambda: self.read(self.window, "WindowTitle"),
                    f"To-do ({open_count} open)")
        self.expect("the status bar", lambda: self.read(self.status, "Text"),
                    f"{open_count} open, {done_count} done")

    def add_by_typing(self, text, press):
        self.click(self.input)
        self.xdotool("type", "--delay", 15, text)
        self.expect("the line edit", lambda: self.read(self.input, "Text"), text)
        if press == "Return":
            self.xdotool("key", "Return")
        else:
            self.expect("the Add button enabled", lambda: self.read(self.add, "IsEnabled"), True)
            self.click(self.add)
        wait_for(f'the item "{text}"',
                 lambda: self.trace.answered_handles("widgets.NewQCheckBox2", text))
        self.expect("the emptied line edit", lambda: self.read(self.input, "Text"), "")

    def choose_filter(self, index):
        self.click(self.filter)
        time.sleep(0.3)  # the popup opens
        current = self.read(self.filter, "CurrentIndex")
        key = "Down" if index > current else "Up"
        for _ in range(abs(index - current)):
            self.xdotool("key", key)
        self.xdotool("key", "Return")
        self.expect("the filter", lambda: self.read(self.filter, "CurrentIndex"), index)

    def answer_clear_done(self, key):
        self.click(self.input)  # the shortcut works from the line edit too
        self.xdotool("key", "ctrl+shift+d")
        box = self.find_window("Clear done")
        time.sleep(0.3)  # let it paint
        self.screenshot(box, "todo-clear-done.png")
        self.xdotool("key", key)
        wait_for("the confirmation to close", lambda: not self.visible_windows("Clear done"))

    # ---- the scenario --------------------------------------------------
    def run(self):
        wait_for_port_free()
        self.start_xvfb()
        self.start_program()
        main = self.find_window(r"To-do \(0 open\)")
        wait_for("the start-up calls", lambda: self.trace.method_calls("Show"))
        self.window = self.created("widgets.NewQMainWindow")
        self.input = self.created("widgets.NewQLineEdit")
        self.add = self.created("widgets.NewQPushButton2", "Add")
        self.filter = self.created("widgets.NewQComboBox")
        self.slider = self.created("widgets.NewQSlider2")
        self.size_label = self.created("widgets.NewQLabel2", "11 pt")
        self.status = self.created("widgets.NewQLabel2", "")
        if self.read(self.input, "PlaceholderText") != "What needs doing?":
            raise Failure("the line edit has no placeholder")
        if self.read(self.add, "IsEnabled") is not False:
            raise Failure("Add is enabled with nothing typed")
        self.expect_counts(0, 0)

        self.add_by_typing("buy milk", press="Return")
        self.expect_counts(1, 0)
        self.add_by_typing("write report", press="Return")
        self.add_by_typing("call the plumber", press="Add")
        self.expect_counts(3, 0)
        names = ["buy milk", "write report", "call the plumber"]
        for name in names:
            if self.read(self.item(name), "Text") != name:
                raise Failure(f'the item "{name}" shows another text')

        self.click(self.item("buy milk"), left=True)
        self.expect('"buy milk" ticked', lambda: self.read(self.item("buy milk"), "IsChecked"), True)
        self.expect_counts(2, 1)

        self.choose_filter(1)  # Open
        self.expect('"buy milk" hidden by the filter',
                    lambda: self.read(self.item("buy milk"), "IsVisible"), False)
        for name in names[1:]:
            if self.read(self.item(name), "IsVisible") is not True:
                raise Failure(f'the open item "{name}" is hidden under "Open"')
        self.choose_filter(0)  # All
        self.expect('"buy milk" shown again', lambda: self.read(self.item("buy milk"), "IsVisible"),
                    True)

        before = self.read(self.slider, "Value")
        self.click(self.slider)  # right of the handle: one page up
        for _ in range(3):
            self.xdotool("key", "Left")
        size = wait_for("the slider to move",
                        lambda: (v := self.read(self.slider, "Value")) != before and v)
        time.sleep(0.3)  # the last steps' handlers
        size = self.read(self.slider, "Value")
        self.expect("the size label", lambda: self.read(self.size_label, "Text"), f"{size} pt")
        font = self.read(self.item("write report"), "Font")
        points = self.call(["", font["___pointer"], font["___className"], "PointSize"])
        self.call(["", font["___pointer"], font["___className"], "DestroyQFont"])
        if points != size:
            raise Failure(f"the items' font is {points} pt, the slider says {size}")

        self.screenshot(main, "todo.png")

        self.answer_clear_done("Escape")  # No: nothing removed
        self.expect_counts(2, 1)
        if self.read(self.item("buy milk"), "Text") != "buy milk":
            raise Failure('"No" removed "buy milk"')
        self.answer_clear_done("Return")  # the default button, Yes
        self.expect_counts(2, 0)
        milk = self.item("buy milk")
        wait_for('"buy milk" to be released',
                 lambda: any(c[1] == milk[0] for c in self.trace.method_calls("DeleteLater"))
                 and self.read(milk, "Text") is None)
        for name in names[1:]:
            if self.read(self.item(name), "IsChecked") is not False:
                raise Failure(f'the open item "{name}" changed')

        self.close_and_expect_both_ended(main)
        print("passed: items added by Return and Add, ticked, filtered, resized, "
              "cleared after No and Yes; both processes ended, status 0")


def main():
    return session_main(TodoSession, __doc__.splitlines()[0], f"directory of {PROGRAM} and uihost",
                        ("Xvfb", "xdotool", "import"),
                        (Failure, subprocess.SubprocessError, OSError, ValueError, KeyError, TypeError))


if __name__ == "__main__":
    sys.exit(main())
