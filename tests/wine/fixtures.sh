# The archives of the end-to-end scenarios, made fresh in $FIXTURES by zip.
# Sourced by run.sh. Entries carry fixed times (even seconds, which DOS times
# keep exactly) and no folder entries (-D), as packagers write them.

# make_tree DIR FILE...: each FILE gets some text; *.bin files get random bytes.
make_tree() {
  local dir=$1; shift
  for file in "$@"; do
    mkdir -p "$dir/$(dirname "$file")"
    case $file in
      *.bin) head -c 9000 /dev/urandom >"$dir/$file" ;;
      *) for i in $(seq 40); do echo "$file line $i: the quick brown fox jumps over the lazy dog"; done >"$dir/$file" ;;
    esac
  done
  find "$dir" -exec touch -d "2021-03-04 05:06:08" {} +
}

# basic: deflated and stored entries, nested folders, names that sort
# differently with and without regard to case.
make_tree "$FIXTURES/basic" a.txt beta.txt Zeta.txt Docs/readme.txt Docs/Deep/data.bin
echo "tiny" >"$FIXTURES/basic/tiny.txt"
touch -d "2020-12-31 23:59:58" "$FIXTURES/basic/tiny.txt"
(cd "$FIXTURES/basic" && zip -q -X -D -r ../basic.zip . -x tiny.txt && zip -q -X -0 ../basic.zip tiny.txt)
BASIC_ROWS=(a.txt beta.txt Docs/Deep/data.bin Docs/readme.txt tiny.txt Zeta.txt)

# encrypted: a plain entry, then two entries with the password "kovarin".
make_tree "$FIXTURES/encrypted" plain.txt secret1.txt sub/secret2.txt
# A wrong password passes an entry's check byte by chance one time in 256 (the
# encryption header is random), and the scenarios would then mean something
# else; the archive is made again until no password they type wrongly fits.
for attempt in $(seq 20); do
  rm -f "$FIXTURES/encrypted.zip"
  (cd "$FIXTURES/encrypted" && zip -q -X -D ../encrypted.zip plain.txt &&
     zip -q -X -D -P kovarin ../encrypted.zip secret1.txt sub/secret2.txt)
  python3 - "$FIXTURES/encrypted.zip" <<'PY' && break
import sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
for info in archive.infolist():
    if not info.flag_bits & 1:
        continue
    for wrong in (b"wrong", b"Kovarin", b"one", b"two", b"three"):
        try:
            archive.open(info, pwd=wrong).close()
        except RuntimeError:  # the check byte refuses it
            continue
        sys.exit(1)
PY
done

# launch: a batch file that leaves a marker with its first parameter in its
# own folder, to be started after the extraction.
mkdir -p "$FIXTURES/launch"
printf '@echo off\r\necho launched %%1> "%%~dp0marker.txt"\r\n' >"$FIXTURES/launch/run.bat"
make_tree "$FIXTURES/launch" payload.txt
(cd "$FIXTURES/launch" && zip -q -X -D ../launch.zip run.bat payload.txt)

# empty: an archive without entries (only the end record).
python3 -c 'import sys; sys.stdout.buffer.write(b"PK\x05\x06" + bytes(18))' >"$FIXTURES/empty.zip"

# encrypted-unicode: a Japanese and a Cyrillic name (UTF-8, bit 11, as 7-Zip
# writes them), each stored with its own password, so that each has a prompt
# of its own. Packed here with the traditional cipher: zip flags such names
# only in a UTF-8 locale.
python3 - "$FIXTURES/encrypted-unicode.zip" <<'PY'
import os, struct, sys, zlib
def crc_byte(crc, b):
    return zlib.crc32(bytes([b]), crc ^ 0xFFFFFFFF) ^ 0xFFFFFFFF
class Keys:
    def __init__(self, password):
        self.k = [0x12345678, 0x23456789, 0x34567890]
        for c in password: self.update(c)
    def update(self, c):
        k = self.k
        k[0] = crc_byte(k[0], c)
        k[1] = ((k[1] + (k[0] & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        k[2] = crc_byte(k[2], k[1] >> 24)
    def encrypt(self, c):
        t = (self.k[2] & 0xFFFF) | 2
        out = c ^ (((t * (t ^ 1)) >> 8) & 0xFF)
        self.update(c)
        return out
entries = [("資料/説明書.txt", b"first"), ("Юрий/отчёт.txt", b"second")]
local = central = b""
for name, password in entries:
    data = ("content of " + name + "\n").encode()
    crc = zlib.crc32(data)
    keys = Keys(password)
    header = bytes(range(11)) + bytes([crc >> 24])
    stored = bytes(keys.encrypt(c) for c in header + data)
    encoded = name.encode()
    fields = struct.pack("<HHHHHIIIHH", 20, 0x801, 0, 0x30A4, 0x5264, crc, len(stored), len(data), len(encoded), 0)
    central += b"PK\x01\x02" + struct.pack("<H", 20) + fields + struct.pack("<HHHII", 0, 0, 0, 0x20, len(local)) + encoded
    local += b"PK\x03\x04" + fields + encoded + stored
end = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, len(entries), len(entries), len(central), len(local), 0)
open(sys.argv[1], "wb").write(local + central + end)
PY

# unicode: names from every kind of writer in one archive: UTF-8 with bit 11
# (7-Zip, Python, our packer), code page 437 with Info-ZIP's Unicode Path
# field (Info-ZIP on Windows), and code page 437 alone (DOS and Windows
# zippers). The records are packed here, as Python's zipfile writes every
# non-ASCII name in UTF-8.
python3 - "$FIXTURES/unicode.zip" <<'PY'
import struct, sys, zlib
entries = [  # name, how it is stored
    ("café/naïve résumé.txt", "utf8"), ("日本語.txt", "utf8"), ("Юрий/отчёт.txt", "utf8"),
    ("Ñandú ½.txt", "field"), ("Zürich/Straße.txt", "field"), ("caf\u00e9 437.txt", "oem"),
]
local = central = b""
for name, kind in entries:
    data = ("content of " + name + "\n").encode()
    stored = name.encode("utf-8" if kind == "utf8" else "cp437")
    extra = b""
    if kind == "field":
        utf8 = name.encode()
        extra = struct.pack("<HHBI", 0x7075, 5 + len(utf8), 1, zlib.crc32(stored)) + utf8
    flags = 0x800 if kind == "utf8" else 0
    fields = struct.pack("<HHHHHIIIHH", 20, flags, 0, 0x30A4, 0x5264, zlib.crc32(data), len(data), len(data),
                         len(stored), len(extra))
    central += b"PK\x01\x02" + struct.pack("<H", 20) + fields + struct.pack("<HHHII", 0, 0, 0, 0x20, len(local))
    central += stored + extra
    local += b"PK\x03\x04" + fields + stored + extra + data
end = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, len(entries), len(entries), len(central), len(local), 0)
open(sys.argv[1], "wb").write(local + central + end)
PY
UNICODE_FILES=("café/naïve résumé.txt" "café 437.txt" "Ñandú ½.txt" "Zürich/Straße.txt" "Юрий/отчёт.txt" "日本語.txt")
# The rows of the file list, in the order the platform's list sorts them.
UNICODE_ROWS=("café 437.txt" "café/naïve résumé.txt" "Ñandú ½.txt" "Zürich/Straße.txt" "Юрий/отчёт.txt" "日本語.txt")

# deep: names of about 200 characters, for targets past 260 characters.
DEEP_NAME=$(printf 'level-%02d/' $(seq 1 22))file-with-a-long-name.txt
make_tree "$FIXTURES/deep" "$DEEP_NAME" short.txt
(cd "$FIXTURES/deep" && zip -q -X -D -r ../deep.zip .)

# launch-unicode: a batch file with a Cyrillic name that leaves a marker in
# its own folder, named with bit 11 as Python writes it.
mkdir -p "$FIXTURES/launch-unicode"
printf '@echo off\r\necho launched> "%%~dp0marker.txt"\r\n' >"$FIXTURES/launch-unicode/запуск.bat"
(cd "$FIXTURES/launch-unicode" && python3 -c "import zipfile; z=zipfile.ZipFile('../launch-unicode.zip','w'); z.write('запуск.bat'); z.close()")

# big_archive: a batch file that leaves a marker (as in launch), a small entry,
# 1 GiB of zeros (about 1 MB deflated) and another small entry. Made on first
# use only, as zip needs some seconds for it. Prints the archive's path.
big_archive() {
  if [ ! -f "$FIXTURES/big.zip" ]; then
    mkdir -p "$FIXTURES/big"
    cp "$FIXTURES/launch/run.bat" "$FIXTURES/big/0-run.bat"
    echo first >"$FIXTURES/big/1-first.txt"
    truncate -s 1G "$FIXTURES/big/2-big.bin"
    echo last >"$FIXTURES/big/3-last.txt"
    touch -d "2021-03-04 05:06:08" "$FIXTURES"/big/*
    (cd "$FIXTURES/big" && zip -q -X -9 ../big.zip 0-run.bat 1-first.txt 2-big.bin 3-last.txt)
    rm "$FIXTURES/big/2-big.bin"
  fi
  echo "$FIXTURES/big.zip"
}

# installer: setup.exe, the scenario driver built as a Windows program
# (sfxsetup.exe), which stands in for a setup (--setup: it notes its folder
# and command line, may wait or keep a file open, and ends with the code it
# is given), a document and the file the setup may keep open.
make_tree "$FIXTURES/installer" Docs/readme.txt held/data.bin
cp "$BUILD/sfxsetup.exe" "$FIXTURES/installer/setup.exe"
touch -d "2021-03-04 05:06:08" "$FIXTURES/installer/setup.exe"
(cd "$FIXTURES/installer" && zip -q -X -D -r ../installer.zip .)
