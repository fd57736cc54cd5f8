"""What both code checks walk: the lines of the stub's sources, and a report of the faults found."""
import pathlib


def source_lines(root: pathlib.Path, folder: str, suffixes=(".h", ".cpp")):
    """Yields (path relative to root, line number, line) for every source file below root/folder."""
    for path in sorted((root / folder).rglob("*")):
        if path.suffix in suffixes:
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                yield path.relative_to(root), number, line


def report(faults, summary) -> int:
    """Prints each fault and, when there is any, the summary; the exit code."""
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} {summary}")
        return 1
    return 0
