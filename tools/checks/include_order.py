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

ORDER = ["platform", "runtime", "decode", "archive", "ui", "startup"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
    faults = []
    for rank, folder in enumerate(ORDER):
        allowed = set(ORDER[: rank + 1])
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".rc"):
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match or "/" not in match.group(1):
                    continue  # a file of the same folder, or a system header
                target = match.group(1).split("/")[0]
                if target in ORDER and target not in allowed:
                    faults.append(f"{path.relative_to(root)}:{number}: {folder}/ may not include {match.group(1)}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the order {' < '.join(ORDER)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
