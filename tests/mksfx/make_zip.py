#!/usr/bin/env python3
"""Writes the ZIP archives the packaging tool's tests need that no
command-line archiver makes on request.

    make_zip.py tree OUT SRC            every folder and file below SRC, seekable output
    make_zip.py tree-pipe OUT SRC       the same, written into a pipe: sizes
                                        and CRC only in data descriptors
    make_zip.py name OUT NAME           one small entry under NAME as given
    make_zip.py zip64 OUT               one entry with a Zip64 extra field
    make_zip.py strong OUT              one entry flagged for strong encryption
    make_zip.py beyond-2gib OUT         one stored 2 GiB entry (a sparse file)
    make_zip.py damaged OUT             one stored entry whose data fails its CRC
    make_zip.py names OUT NAME...       one small entry per NAME (UTF-8 names flagged, as
                                        Python does)
    make_zip.py stored-name OUT HEX FLAGS
                                        one entry whose name is the bytes HEX, with
                                        the general purpose flags FLAGS (0x800: UTF-8)
    make_zip.py unicode-path OUT HEX NAME good|stale
                                        one entry named by the bytes HEX, with an
                                        Info-ZIP Unicode Path field giving NAME; its
                                        CRC-32 fits HEX (good) or other bytes (stale)
    make_zip.py wrapped OUT COUNT       COUNT empty entries; the end record counts
                                        COUNT modulo 65536 and there are no Zip64
                                        records, as an old writer leaves it
    make_zip.py miscounted OUT          two entries; the end record counts one
    make_zip.py local-name OUT          the local header names the entry otherwise
    make_zip.py local-method OUT        the local header gives another method
    make_zip.py padded OUT              four zero bytes between the two entries
    make_zip.py reordered OUT           the central directory lists the entries in
                                        the other order than they lie
    make_zip.py comment-signature OUT   an archive comment that holds an end record
"""
import io
import os
import struct
import sys
import zipfile
import zlib


class Pipe(io.RawIOBase):
    """An output that cannot seek, as a pipe."""

    def __init__(self, target):
        self.target = target

    def writable(self):
        return True

    def write(self, data):
        return self.target.write(data)


def add_tree(archive, src):
    for root, dirs, files in os.walk(src):
        dirs.sort()
        if root != src:
            archive.write(root, os.path.relpath(root, src).replace(os.sep, "/") + "/")
        for name in sorted(files):
            path = os.path.join(root, name)
            archive.write(path, os.path.relpath(path, src).replace(os.sep, "/"))


def patch_flags(out, bits):
    data = bytearray(open(out, "rb").read())
    for signature, offset in ((b"PK\x03\x04", 6), (b"PK\x01\x02", 8)):
        at = data.find(signature)
        flags = struct.unpack_from("<H", data, at + offset)[0]
        struct.pack_into("<H", data, at + offset, flags | bits)
    open(out, "wb").write(data)


def raw_zip(out, entries, padding=b"", order=None, counted=None):
    """Writes stored entries by hand. Each entry is a dict: name (bytes),
    data (bytes), and optionally flags, extra (bytes, in both records),
    local_name and local_method (what the local header says instead)."""
    body = b""
    offsets = []
    for entry in entries:
        offsets.append(len(body))
        name = entry.get("local_name", entry["name"])
        extra = entry.get("extra", b"")
        data = entry["data"]
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, entry.get("flags", 0), entry.get("local_method", 0),
                            0, 0x21, zlib.crc32(data), len(data), len(data), len(name), len(extra))
        body += name + extra + data + padding
    central = b""
    for index in order or range(len(entries)):
        entry = entries[index]
        name, extra, data = entry["name"], entry.get("extra", b""), entry["data"]
        # Version made by 20: host 0, MS-DOS, whose names are in the OEM code page.
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, entry.get("flags", 0), 0, 0, 0x21,
                               zlib.crc32(data), len(data), len(data), len(name), len(extra), 0, 0, 0, 0x20,
                               offsets[index]) + name + extra
    count = len(entries) if counted is None else counted
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(central), len(body), 0)
    with open(out, "wb") as target:
        target.write(body + central + end)


def unicode_path_field(name_for_crc, unicode_name):
    data = struct.pack("<BI", 1, zlib.crc32(name_for_crc)) + unicode_name
    return struct.pack("<HH", 0x7075, len(data)) + data


def wrapped(out, count):
    with zipfile.ZipFile(out, "w") as archive:
        for index in range(count):
            archive.writestr("f%d" % index, b"")
    data = open(out, "rb").read()
    # Python wrote Zip64 end records for so many entries: drop them and
    # leave the 16-bit count to wrap.
    zip64_end = data.rfind(b"PK\x06\x06")
    end = data.rfind(b"PK\x05\x06")
    central_length, central_offset = struct.unpack_from("<QQ", data, zip64_end + 40)
    tail = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count & 0xFFFF, count & 0xFFFF, central_length,
                       central_offset, 0)
    with open(out, "wb") as target:
        target.write(data[:zip64_end] + tail)
    assert end > zip64_end


def main(kind, out, *rest):
    if kind == "tree":
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
            add_tree(archive, rest[0])
    elif kind == "tree-pipe":
        with open(out, "wb") as target:
            with zipfile.ZipFile(Pipe(target), "w", zipfile.ZIP_DEFLATED) as archive:
                add_tree(archive, rest[0])
    elif kind == "name":
        with zipfile.ZipFile(out, "w") as archive:
            archive.writestr(zipfile.ZipInfo(rest[0]), b"content\n")
    elif kind == "zip64":
        with zipfile.ZipFile(out, "w") as archive:
            with archive.open("big.txt", "w", force_zip64=True) as entry:
                entry.write(b"content\n")
    elif kind == "strong":
        with zipfile.ZipFile(out, "w") as archive:
            archive.writestr("secret.txt", b"content\n")
        patch_flags(out, 0x0041)
    elif kind == "beyond-2gib":
        name = b"huge.bin"
        size = 2 ** 31
        crc = 0  # never checked: the size is refused first
        local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 10, 0, 0, 0, 0x21, crc, size, size, len(name), 0) + name
        central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 10, 0, 0, 0, 0x21, crc, size, size,
                              len(name), 0, 0, 0, 0, 0, 0) + name
        start = len(local) + size
        end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), start, 0)
        with open(out, "wb") as target:
            target.write(local)
            target.seek(start)
            target.write(central + end)
    elif kind == "damaged":
        with zipfile.ZipFile(out, "w") as archive:
            archive.writestr("damaged.txt", b"content that will not match\n")
        data = bytearray(open(out, "rb").read())
        data[data.find(b"content")] ^= 0x20
        open(out, "wb").write(data)
    elif kind == "names":
        with zipfile.ZipFile(out, "w") as archive:
            for name in rest:
                archive.writestr(zipfile.ZipInfo(name), b"" if name.endswith("/") else name.encode() + b"\n")
    elif kind == "stored-name":
        raw_zip(out, [{"name": bytes.fromhex(rest[0]), "data": b"content\n", "flags": int(rest[1], 0)}])
    elif kind == "unicode-path":
        stored = bytes.fromhex(rest[0])
        field = unicode_path_field(stored if rest[2] == "good" else stored + b"x", os.fsencode(rest[1]))
        raw_zip(out, [{"name": stored, "data": b"content\n", "extra": field}])
    elif kind == "wrapped":
        wrapped(out, int(rest[0]))
    elif kind == "miscounted":
        raw_zip(out, [{"name": b"a.txt", "data": b"a\n"}, {"name": b"b.txt", "data": b"b\n"}], counted=1)
    elif kind == "local-name":
        raw_zip(out, [{"name": b"readme.txt", "local_name": b"setup.exe", "data": b"content\n"}])
    elif kind == "local-method":
        raw_zip(out, [{"name": b"readme.txt", "local_method": 8, "data": b"content\n"}])
    elif kind == "padded":
        raw_zip(out, [{"name": b"a.txt", "data": b"a\n"}, {"name": b"b.txt", "data": b"b\n"}], padding=b"\0" * 4)
    elif kind == "reordered":
        raw_zip(out, [{"name": b"a.txt", "data": b"a\n"}, {"name": b"b.txt", "data": b"b\n"}], order=[1, 0])
    elif kind == "comment-signature":
        with zipfile.ZipFile(out, "w") as archive:
            archive.writestr("a.txt", b"a\n")
            archive.comment = b"made by PK\x05\x06 tools"
    else:
        sys.exit("unknown kind " + kind)


if __name__ == "__main__":
    main(*sys.argv[1:])
