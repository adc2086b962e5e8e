"""What an end-to-end session reads back from the host under test: calls
with its launch token, the handles its trace names, waits for a value, and
where a widget is on the screen for xdotool."""
import json
import urllib.request

from user_session import WAIT, Failure, wait_for


class HostReads:
    """A mixin for a Session: needs its host_token(), trace and xdotool()."""
    token = None  # the host's launch token

    def call(self, message):
        """One call message to the host, with its launch token."""
        if self.token is None:
            self.token = self.host_token()
        headers = {"Content-Type": "text"}
        if self.token:
            headers["Authorization"] = f"Bearer {self.token}"
        request = urllib.request.Request("http://127.0.0.1:8000/syncCallIntoLocal",
                                         data=json.dumps(message).encode(), method="POST",
                                         headers=headers)
        with urllib.request.urlopen(request, timeout=WAIT) as reply:
            return json.loads(reply.read() or b"null")

    def read(self, widget, method, *args):
        handle, cls = widget
        return self.call(["", handle, cls, method, *args])

    def created(self, operation, first_arg=None):
        """The (handle, class) that the one answer to `operation` named."""
        found = self.trace.answered_handles(operation, first_arg)
        if len(found) != 1:
            raise Failure(f"expected one {operation} {first_arg!r} in the trace, found {found}")
        return found[0]

    def screen_position(self, widget, left=False):
        """The centre of a widget on the screen (without a window manager the
        root window's coordinates), through the host's mapToGlobal; with
        `left`, the centre of its leftmost square instead (a check box's box)."""
        width, height = self.read(widget, "Size")
        x = height // 2 if left else width // 2
        x, y = self.call(["", widget[0], widget[1], "MapToGlobal", [x, height // 2]])
        return x, y

    def click(self, widget, left=False):
        x, y = self.screen_position(widget, left)
        self.xdotool("mousemove", x, y)
        self.xdotool("click", 1)

    def expect(self, what, read, want):
        """Waits until read() gives `want`; fails naming `what` and the last value."""
        last = [None]

        def matches():
            last[0] = read()
            return last[0] == want
        try:
            wait_for(what, matches)
        except Failure:
            raise Failure(f"{what}: expected {want!r}, the host answered {last[0]!r}") from None
