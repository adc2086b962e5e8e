#!/usr/bin/env python3
"""The installed SDK as another project uses it.

Installs the build into a temporary prefix, builds tests/sdk/consumer/hello.cpp
out of tree against it twice (find_package(Vorn) with CMake, and vorn.pc with
pkg-config), and runs each build from an empty directory on the offscreen
platform: it must find the installed host in the prefix's bin/, build its
window there, and end with status 0 and one line when the host is ended.

Usage: consumer_test.py --build-dir DIR --cmake CMAKE
Exit status: 0 passed, 1 failed.
"""

import argparse
import os
import shlex
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WAIT_SECONDS = 60


class Failure(Exception):
    pass


def run(command, **kwargs):
    done = subprocess.run(command, capture_output=True, text=True, timeout=600, **kwargs)
    if done.returncode != 0:
        raise Failure(f"{shlex.join(command)} failed ({done.returncode}):\n{done.stdout}{done.stderr}")
    return done.stdout


def children_of(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as fh:
            return [int(p) for p in fh.read().split()]
    except OSError:
        return []


def run_against_installed_host(program, prefix, scratch, label):
    """Runs `program` from an empty directory until its window is shown, then
    ends its host and checks how the program ends."""
    run_dir = os.path.join(scratch, f"run-{label}")
    os.makedirs(run_dir)
    trace = os.path.join(scratch, f"trace-{label}.jsonl")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", UIHOST_TRACE=trace)
    env.pop("DISPLAY", None)
    with open(os.path.join(scratch, f"err-{label}"), "w+") as err, \
         open(os.path.join(scratch, f"out-{label}"), "w+") as out:
        process = subprocess.Popen([program], cwd=run_dir, env=env, stdin=subprocess.DEVNULL,
                                   stdout=out, stderr=err)
        try:
            deadline = time.monotonic() + WAIT_SECONDS
            while '"Show"' not in (open(trace).read() if os.path.exists(trace) else ""):
                if process.poll() is not None or time.monotonic() > deadline:
                    err.seek(0)
                    raise Failure(f"{label}: the window was not shown; stderr:\n{err.read()}")
                time.sleep(0.05)
            hosts = children_of(process.pid)
            if len(hosts) != 1:
                raise Failure(f"{label}: expected one host child, found {hosts}")
            os.kill(hosts[0], signal.SIGTERM)
            status = process.wait(timeout=WAIT_SECONDS)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        err.seek(0)
        lines = err.read().splitlines()
    host = os.path.join(prefix, "bin", "uihost")
    if f"final uihost location: {host}" not in lines:
        raise Failure(f"{label}: the installed host was not found; stderr:\n" + "\n".join(lines))
    if status != 0 or not lines or lines[-1] != "uihost ended by signal 15 (Terminated)":
        raise Failure(f"{label}: exit status {status}, stderr:\n" + "\n".join(lines))


def check_readme_program(readme_path):
    """The README's smallest program is the one this test builds, in full."""
    with open(readme_path, encoding="utf-8") as fh:
        readme = fh.read()
    section = readme[readme.index("## Writing a program"):]
    block = section[section.index("```cpp\n") + len("```cpp\n"):]
    block = block[:block.index("```")]
    with open(os.path.join(HERE, "consumer", "hello.cpp"), encoding="utf-8") as fh:
        if fh.read() != block:
            raise Failure("README.md's smallest program differs from tests/sdk/consumer/hello.cpp")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--cmake", default="cmake")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="vorn-sdk-") as scratch:
        prefix = os.path.join(scratch, "prefix")
        try:
            check_readme_program(os.path.join(HERE, "..", "..", "README.md"))
            run([args.cmake, "--install", args.build_dir, "--prefix", prefix])
            for needed in ("bin/uihost", "bin/vorn-qt-example", "lib/libvorn.a", "include/vorn/vorn.h",
                           "lib/cmake/Vorn/VornConfig.cmake", "lib/cmake/Vorn/VornConfigVersion.cmake",
                           "lib/pkgconfig/vorn.pc", "share/doc/vorn_qt_example/writing-a-program.md"):
                if not os.path.exists(os.path.join(prefix, needed)):
                    raise Failure(f"the installation lacks {needed}")

            consumer = os.path.join(HERE, "consumer")
            cmake_build = os.path.join(scratch, "cmake-build")
            run([args.cmake, "-S", consumer, "-B", cmake_build, f"-DCMAKE_PREFIX_PATH={prefix}",
                 "-DCMAKE_BUILD_TYPE=Release"])
            run([args.cmake, "--build", cmake_build])
            run_against_installed_host(os.path.join(cmake_build, "hello"), prefix, scratch, "cmake")

            env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(prefix, "lib", "pkgconfig"))
            flags = shlex.split(run(["pkg-config", "--cflags", "--libs", "vorn"], env=env))
            pc_program = os.path.join(scratch, "hello-pkg-config")
            run(["c++", os.path.join(consumer, "hello.cpp"), "-o", pc_program, *flags])
            run_against_installed_host(pc_program, prefix, scratch, "pkg-config")
        except (Failure, subprocess.TimeoutExpired) as failure:
            print(f"consumer test failed: {failure}", file=sys.stderr)
            return 1
    print("consumer test passed: built with CMake and with pkg-config, both ran against the installed host")
    return 0


if __name__ == "__main__":
    sys.exit(main())
