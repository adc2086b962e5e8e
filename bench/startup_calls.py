#!/usr/bin/env python3
"""Start-up of each program beside the others, same machine, same run: the
calls it makes from launch to its first "Show" (from the host's call trace,
UIHOST_TRACE), and the times from launch until its first call is served (the
launch waits for the host), until that "Show" is answered (trace polled every
2 ms) and until its window is visible on the X server (Xvfb, polled every
10 ms). Runs the
programs in turn, RUNS times each, and prints the medians.

Usage: startup_calls.py --bin-dir build/bin [--runs 5] [PROGRAM...]
(default programs: vorn-qt-example vorn-todo). Needs Xvfb and xdotool; run it
in a network namespace of its own (it uses port 8000).
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
import close_x11_window  # noqa: E402
from user_session import Failure, wait_for, wait_for_port_free  # noqa: E402
from xvfb import start_xvfb as start_xvfb_on_free_display  # noqa: E402


def start_xvfb():
    xvfb, display = start_xvfb_on_free_display(20)
    if display is None:
        raise Failure("Xvfb did not start")
    return xvfb, display


def calls_until_show(trace_path, first=False):
    """The number of served calls up to the first "Show", or None before it;
    with `first`, True once any call is served."""
    try:
        with open(trace_path, encoding="utf-8") as f:
            lines = f.readlines()
    except FileNotFoundError:
        return None
    count = 0
    for line in lines:
        if not line.endswith("\n"):
            break  # being written
        entry = json.loads(line)
        if "call" not in entry:
            continue
        count += 1
        if first:
            return True
        call = entry["call"]
        if isinstance(call, list) and len(call) >= 4 and call[1] != "" and call[3] == "Show":
            return count
    return None


def visible_window(display):
    done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                          env={**os.environ, "DISPLAY": display}, capture_output=True, text=True,
                          timeout=20)
    return done.stdout.split()[:1]


def one_run(bin_dir, program, display):
    work = tempfile.mkdtemp(prefix="vorn-startup-")
    try:
        for name in (program, "uihost"):
            shutil.copy2(os.path.join(bin_dir, name), work)
        trace = os.path.join(work, "trace.jsonl")
        env = {k: v for k, v in os.environ.items() if k != "QT_QPA_PLATFORM"}
        env.update(DISPLAY=display, UIHOST_TRACE=trace)
        wait_for_port_free()
        start = time.monotonic()
        process = subprocess.Popen([f"./{program}"], cwd=work, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for(f"{program}'s first call", lambda: calls_until_show(trace, first=True),
                     step=0.002)
            first = time.monotonic() - start
            calls = wait_for(f"{program}'s Show", lambda: calls_until_show(trace), step=0.002)
            shown = time.monotonic() - start
            window = wait_for(f"{program}'s window", lambda: visible_window(display), step=0.01)
            visible = time.monotonic() - start
            close_x11_window.close_window(display, int(window[0]))
            process.wait(timeout=20)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait(timeout=20)
        return calls, first, shown, visible
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("programs", nargs="*", default=["vorn-qt-example", "vorn-todo"])
    args = parser.parse_args()
    xvfb, display = start_xvfb()
    results = {program: [] for program in args.programs}
    try:
        for _ in range(args.runs):
            for program in args.programs:
                results[program].append(one_run(os.path.abspath(args.bin_dir), program, display))
    finally:
        xvfb.kill()
        xvfb.wait(timeout=20)
    print(f"{'program':<18} {'calls to Show':>13} {'first call ms':>14} {'Show answered ms':>17}"
          f" {'window visible ms':>18}   (from launch, median of {args.runs})")
    for program, runs in results.items():
        calls = sorted({r[0] for r in runs})
        first, shown, visible = (statistics.median(r[i] for r in runs) * 1000 for i in (1, 2, 3))
        print(f"{program:<18} {'/'.join(map(str, calls)):>13} {first:>14.0f} {shown:>17.0f}"
              f" {visible:>18.0f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
