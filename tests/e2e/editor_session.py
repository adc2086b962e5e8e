#!/usr/bin/env python3
"""End-to-end test of the editor example (vorn-editor) as a user: the real
program and the real host on an X server of their own (Xvfb), driven by
mouse and keyboard through xdotool.

Types three lines (the title shows the modified mark), selects the first
and cuts it from the Edit menu, pastes it at the end with the tool bar's
button, undoes
and redoes from the menu, goes to a line with Ctrl+G and accepts, then
cancels the dialog, cancels the font dialog and then accepts it, opens the
About box and closes it, answers Ctrl+N's "Discard the changes?" No and then
Yes, and quits with Ctrl+Q.
After each step it reads back what the user sees: the X window's title, and
from the host the text, the cursor's line, the actions' enabled state, the
status bar's message and the font. Saves screenshots of the window and of
the About box. Every wait is bounded.

Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool or import).
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from host_reads import HostReads  # noqa: E402
from session_main import session_main  # noqa: E402
from user_session import Failure, Session, wait_for, wait_for_port_free  # noqa: E402

PROGRAM = "vorn-editor"
TITLE = "Untitled{} - Vorn Editor"  # "*" while modified
LINES = ["hello world", "second line", "third line"]
# What the standard error may say: where the host was found, and Qt's notes.
EXPECTED_ERR = ("looking for uihost in: ", "final uihost location: ", "uihost: qt: ")


class EditorSession(HostReads, Session):
    PROGRAM = PROGRAM

    # ---- reads ---------------------------------------------------------
    def text(self):
        return self.read(self.edit, "ToPlainText")

    def cursor_line(self):
        cursor = self.read(self.edit, "TextCursor")
        ref = (cursor["___pointer"], cursor["___className"])
        line = self.read(ref, "BlockNumber") + 1
        self.read(ref, "DestroyQTextCursor")
        return line

    def point_size(self):
        font = self.read(self.edit, "Font")
        ref = (font["___pointer"], font["___className"])
        points = self.read(ref, "PointSize")
        self.read(ref, "DestroyQFont")
        return points

    def font_family(self):
        font = self.read(self.edit, "Font")
        ref = (font["___pointer"], font["___className"])
        family = self.read(ref, "Family")
        self.read(ref, "DestroyQFont")
        return family

    def expect_title(self, modified):
        want = TITLE.format("*" if modified else "")
        self.expect("the window title", lambda: self.xdotool("getwindowname", self.main), want)
        if self.read(self.window, "IsWindowModified") is not modified:
            raise Failure(f"the window's modified flag is not {modified}")

    def expect_text(self, want):
        self.expect("the text", self.text, want)

    def expect_status(self, want):
        self.expect("the status bar", lambda: self.read(self.status, "CurrentMessage"), want)

    def expect_enabled(self, **states):
        for name, enabled in states.items():
            self.expect(f"{name} enabled", lambda: self.read(self.actions[name], "IsEnabled"),
                        enabled)

    def expect_no_complaints(self):
        """Every call was served: the standard error holds only where the
        host was found and Qt's own notes, no refusal of the host or the
        program."""
        with open(os.path.join(self.work, "stderr.txt"), errors="replace") as f:
            lines = f.read().splitlines()
        others = [line for line in lines if not line.startswith(EXPECTED_ERR)]
        if others:
            raise Failure(f"the standard error says {others[0]!r}")

    # ---- input ---------------------------------------------------------
    def keys(self, *keys):
        for key in keys:
            self.xdotool("key", "--delay", 40, key)
            time.sleep(0.15)  # a menu opens before the next key

    def menu(self, menu_key, item_key):
        """Chooses a menu item by its mnemonics, as Alt+E, T does Edit > Cut."""
        self.keys(f"alt+{menu_key}", item_key)

    def dialog(self, title, opening_keys):
        self.keys(*opening_keys)
        window = self.find_window(title)
        time.sleep(0.3)  # it takes the focus and paints
        return window

    def close_dialog(self, title, key):
        """Closes a dialog with `key`, then clicks the status bar: without a
        window manager nothing gives the main window the focus back, and a
        click there moves no cursor."""
        self.keys(key)
        wait_for(f'"{title}" to close', lambda: not self.visible_windows(title))
        self.click(self.status)

    def tool_button(self, action):
        toolbar = self.created("AddToolBar3", "Edit")
        handle, cls = self.actions[action]
        button = self.read(toolbar, "WidgetForAction", {"___pointer": handle, "___className": cls})
        return button["___pointer"], button["___className"]

    # ---- the scenario --------------------------------------------------
    def run(self):
        wait_for_port_free()
        self.start_xvfb()
        self.start_program()
        self.main = self.find_window(TITLE.format(""))
        wait_for("the start-up calls", lambda: self.trace.method_calls("Show"))
        self.window = self.created("widgets.NewQMainWindow")
        self.edit = self.created("widgets.NewQPlainTextEdit")
        self.status = self.created("StatusBar")
        self.actions = {name: self.created("widgets.NewQAction2", text) for name, text in (
            ("undo", "&Undo"), ("redo", "&Redo"), ("cut", "Cu&t"), ("copy", "&Copy"),
            ("paste", "&Paste"))}
        self.expect_status("Ready")
        self.expect_enabled(undo=False, redo=False, cut=False, copy=False, paste=True)

        # Typing marks the document modified and makes undo possible.
        self.click(self.edit)
        for number, line in enumerate(LINES):
            if number:
                self.keys("Return")
            self.xdotool("type", "--delay", 15, line)
        self.expect_text("\n".join(LINES))
        self.expect_title(modified=True)
        self.expect_enabled(undo=True, redo=False, cut=False, copy=False)

        # A selection enables Cut and Copy; Edit > Cut takes the first line out.
        self.keys("ctrl+Home", "shift+Down")
        self.expect_enabled(cut=True, copy=True)
        self.menu("e", "t")
        cut = "\n".join(LINES[1:])
        self.expect_text(cut)
        self.expect_enabled(cut=False, copy=False)

        # The tool bar's Paste puts it back on a new last line.
        self.keys("ctrl+End", "Return")
        self.click(self.tool_button("paste"))
        pasted = cut + "\n" + LINES[0] + "\n"
        self.expect_text(pasted)

        # Edit > Undo takes the paste back, Edit > Redo does it again.
        self.menu("e", "u")
        self.expect_text(cut + "\n")
        self.expect_enabled(redo=True)
        self.menu("e", "r")
        self.expect_text(pasted)
        self.expect_enabled(redo=False, undo=True)

        # Go to Line: OK moves the cursor and says so; Cancel moves nothing.
        if self.cursor_line() != 4:
            raise Failure(f"the cursor is on line {self.cursor_line()}, not at the end")
        self.dialog("Go to Line", ["ctrl+g"])
        self.keys("ctrl+a")
        self.xdotool("type", "2")
        self.close_dialog("Go to Line", "Return")
        self.expect("the cursor's line", self.cursor_line, 2)
        self.expect_status("Line 2 of 4")
        self.screenshot(self.main, "editor.png")
        self.dialog("Go to Line", ["ctrl+g"])
        self.keys("ctrl+a")
        self.xdotool("type", "1")
        self.close_dialog("Go to Line", "Escape")
        time.sleep(0.3)  # a wrong move would come now
        if self.cursor_line() != 2 or self.text() != pasted:
            raise Failure("cancelling Go to Line moved the cursor or changed the text")
        self.expect_status("Line 2 of 4")

        # Format > Font...: cancelled, the font stays; accepted, the edit
        # takes the dialog's font (the one it offered) and the status bar
        # names it.
        points = self.point_size()
        self.dialog("Select Font", ["alt+o", "f"])
        self.close_dialog("Select Font", "Escape")
        self.expect_status("Font unchanged")
        if self.point_size() != points:
            raise Failure("cancelling the font dialog changed the font")
        self.dialog("Select Font", ["alt+o", "f"])
        self.close_dialog("Select Font", "Return")
        family = self.font_family()
        self.expect_status(f"Font: {family}, {points} pt")
        if self.point_size() != points:
            raise Failure("accepting the offered font changed its size")

        # Help > About, closed with Return.
        about = self.dialog("About Vorn Editor", ["alt+h", "a"])
        self.screenshot(about, "editor-about.png")
        self.close_dialog("About Vorn Editor", "Return")

        # File > New (Ctrl+N) asks first, the document being modified: No
        # keeps it; Yes empties it, unmodified, with nothing to undo.
        self.dialog("Vorn Editor", ["ctrl+n"])
        self.close_dialog("Vorn Editor", "Return")  # the default button, No
        time.sleep(0.3)  # a wrong clearing would come now
        if self.text() != pasted:
            raise Failure("answering No to discarding the changes emptied the document")
        self.expect_title(modified=True)
        self.dialog("Vorn Editor", ["ctrl+n"])
        self.close_dialog("Vorn Editor", "y")
        self.expect_text("")
        self.expect_title(modified=False)
        self.expect_status("New document")
        self.expect_enabled(undo=False, redo=False)

        # Ctrl+Q closes the window: program and host end.
        hosts = self.host_pids()
        if len(hosts) != 1:
            raise Failure(f"expected one running host, found {hosts}")
        self.keys("ctrl+q")
        status = wait_for("the program to end", lambda: self.program.poll() is not None or None,
                          step=0.1) and self.program.returncode
        if status != 0:
            raise Failure(f"the program ended with status {status}")
        wait_for("the host to end", lambda: not self.host_pids())
        self.expect_no_complaints()
        print("passed: typed, cut, pasted, undone and redone through the actions; Go to Line "
              "accepted and cancelled, font dialog cancelled and accepted, About closed, New "
              "refused and agreed, Quit by its shortcut; both processes ended, status 0")


def main():
    return session_main(EditorSession, __doc__.splitlines()[0], f"directory of {PROGRAM} and uihost",
                        ("Xvfb", "xdotool", "import"),
                        (Failure, subprocess.SubprocessError, OSError, ValueError, KeyError, TypeError))


if __name__ == "__main__":
    sys.exit(main())
