#!/usr/bin/env python3
"""Rejects an 8-bit ("A") Windows call in the stub's code other than the
deliberate ones listed here (and in docs/win32-notes.md).

Texts are UTF-8 inside the stub and become UTF-16 at the Win32 call that
needs them; an 8-bit call would read UTF-8 as the ANSI code page and show a
Cyrillic or CJK name as mojibake. Usage: narrow_calls.py [ROOT]
"""
import pathlib
import re
import sys

from source_lines import report, source_lines

FOLDERS = ["startup", "archive", "decode", "ui", "runtime"]
# name: why the 8-bit form is right there.
DELIBERATE = {
    "GetDlgItemTextA": "the password: traditional encryption works on the bytes of the ANSI code page",
    "GetModuleHandleA": "null or the ASCII name kernel32.dll",
    "GetProcAddress": "takes ASCII names only",
    "SetDllDirectoryA": "an empty text",
    "LoadIconA": "the ASCII resource name MOLVIX",
    "LoadLibraryA": "the ASCII name SHELL32.DLL",
    "SetClassLongA": "stores an icon handle, no text",
    "wsprintfA": "formats the ASCII percentage",
    "MessageBoxA": "the fatal run-time error box, which must not allocate (ASCII text)",
}
CALL = re.compile(r"\b((?:[A-Z][a-z0-9]*)+A|wsprintfA)\s*\(")


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
    faults = []
    for folder in FOLDERS:
        for path, number, line in source_lines(root, folder):
            for match in CALL.finditer(line.split("//", 1)[0]):
                if match.group(1) not in DELIBERATE:
                    faults.append(f"{path}:{number}: {match.group(1)}: use the wide call")
    return report(faults, f"8-bit Windows call(s); the deliberate ones are listed in {__file__}")


if __name__ == "__main__":
    sys.exit(main())
