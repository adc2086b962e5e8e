#!/usr/bin/env python3
"""Packages the GUI host as the release archive that the program downloads.

The archive holds one top-level directory with the host executable inside,
under a name that begins with "full", which is how the program recognises the
executable when it unpacks the archive:

    vorn-uihost/              directory, mode 0755
    vorn-uihost/full-uihost   the host, mode 0755

The output is reproducible: fixed order, fixed timestamps (1980-01-01),
fixed compression and Unix attributes, so the same input gives the same
bytes and the same SHA-256, which is printed as "<digest>  <archive>".
Publish that digest as VORN_DOWNLOAD_DIGEST together with the archive.
"""

import argparse
import hashlib
import os
import stat
import sys
import zipfile

TOP_DIRECTORY = "vorn-uihost/"
HOST_ENTRY = TOP_DIRECTORY + "full-uihost"
FIXED_TIME = (1980, 1, 1, 0, 0, 0)
UNIX = 3


def entry(name, mode):
    info = zipfile.ZipInfo(name, date_time=FIXED_TIME)
    info.create_system = UNIX
    info.external_attr = mode << 16
    if stat.S_ISDIR(mode):
        info.external_attr |= 0x10  # the MS-DOS directory bit, for other readers
    return info


def package(host_path, archive_path):
    with open(host_path, "rb") as host:
        host_bytes = host.read()
    directory = os.path.dirname(os.path.abspath(archive_path))
    os.makedirs(directory, exist_ok=True)
    partial = archive_path + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        archive.writestr(entry(TOP_DIRECTORY, stat.S_IFDIR | 0o755), b"",
                         compress_type=zipfile.ZIP_STORED)
        archive.writestr(entry(HOST_ENTRY, stat.S_IFREG | 0o755), host_bytes,
                         compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    os.replace(partial, archive_path)
    with open(archive_path, "rb") as packed:
        return hashlib.sha256(packed.read()).hexdigest()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--input", required=True, help="the built uihost executable")
    parser.add_argument("--output", required=True, help="the archive to write")
    args = parser.parse_args()
    try:
        digest = package(args.input, args.output)
    except OSError as error:
        print(f"package_release: {error}", file=sys.stderr)
        return 1
    print(f"{digest}  {args.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
