"""The command line of an end-to-end session: --bin-dir and --shots, the
tools it needs, and one FAILED line with the program's output tails."""
import argparse
import os
import shutil
import sys


def session_main(session_class, description, bin_dir_help, tools, problems):
    """Runs `session_class(bin_dir, shots_dir).run()`. Gives the exit status:
    0 passed, 1 failed (one of `problems` was raised; the work folder is kept
    for inspection), 77 skipped (one of `tools` is not installed)."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--bin-dir", required=True, help=bin_dir_help)
    parser.add_argument("--shots", required=True, help="directory for the screenshots")
    args = parser.parse_args()
    for tool in tools:
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is not installed")
            return 77
    session = session_class(os.path.abspath(args.bin_dir), os.path.abspath(args.shots))
    failed = False
    try:
        session.run()
    except problems as problem:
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
