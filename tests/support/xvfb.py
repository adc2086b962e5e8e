"""An X server of a test's own: Xvfb on the first free display number."""
import os
import subprocess
import time


def start_xvfb(timeout):
    """Starts Xvfb (1024x768, 24 bits, no TCP) on a display number it picks
    itself and waits up to `timeout` seconds for it to name that number.
    Gives (process, display such as ":3"); display is None when Xvfb named
    none in time (the process is given all the same, to be ended)."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + timeout
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        return xvfb, None
    return xvfb, ":" + number.decode().strip()
