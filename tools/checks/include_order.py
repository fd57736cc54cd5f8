#!/usr/bin/env python3
"""Rejects an include that runs against the order of the stub's folders.

Each folder may include itself and the folders below it:

    platform  <  runtime  <  decode  <  archive  <  ui  <  startup

platform/ is the Windows API (or our POSIX layer of it) and includes nothing of
ours; startup/ is the program's main procedure and may use everything.
tools/ and tests/ stand outside the order. Usage: include_order.py [ROOT]
"""
import pathlib
import re
import sys

from source_lines import report, source_lines

ORDER = ["platform", "runtime", "decode", "archive", "ui", "startup"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
    faults = []
    for rank, folder in enumerate(ORDER):
        allowed = set(ORDER[: rank + 1])
        for path, number, line in source_lines(root, folder, (".h", ".cpp", ".rc")):
            match = INCLUDE.match(line)
            if not match or "/" not in match.group(1):
                continue  # a file of the same folder, or a system header
            target = match.group(1).split("/")[0]
            if target in ORDER and target not in allowed:
                faults.append(f"{path}:{number}: {folder}/ may not include {match.group(1)}")
    return report(faults, f"include(s) against the order {' < '.join(ORDER)}")


if __name__ == "__main__":
    sys.exit(main())
