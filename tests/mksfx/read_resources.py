#!/usr/bin/env python3
"""What an independent reader, pefile, finds in a program's resources:
read_resources.py FILE

Prints one "key<TAB>value" line for each thing found: the image's end (the
largest PointerToRawData + SizeOfRawData), SizeOfImage, the last section, the
resource data directory entry, whether the image's checksum is right (none
when it is 0), every resource as type/name/language, the version resource
(fixed numbers, string tables, translations), the string table, the
manifest's text and the icon groups' entries. Tabs, line breaks and
backslashes in values are written as \t, \n and \\. The image alone is
read: the OptionsBlock and the archive behind it are no part of the program.
"""
import re
import struct
import sys

import pefile


def joined(text):
    """pefile reads UTF-16 unit by unit and writes a surrogate as \\udXXX; the pairs are one character."""
    return re.sub(r'\\u(d[89ab][0-9a-f]{2})\\u(d[c-f][0-9a-f]{2})',
                  lambda m: (chr(int(m[1], 16)) + chr(int(m[2], 16))).encode('utf-16-le', 'surrogatepass')
                  .decode('utf-16-le'), text)


def ident(entry):
    return str(entry.name) if entry.name is not None else entry.id


def main(path):
    data = open(path, 'rb').read()
    pe = pefile.PE(data=data, fast_load=True)
    end = max(s.PointerToRawData + s.SizeOfRawData for s in pe.sections)
    image = data[:end]
    pe = pefile.PE(data=image)
    lines = [('imageEnd', end), ('sizeOfImage', pe.OPTIONAL_HEADER.SizeOfImage),
             ('lastSection', pe.sections[-1].Name.rstrip(b'\0').decode()),
             ('resourceDirectory', '%d %d' % (pe.OPTIONAL_HEADER.DATA_DIRECTORY[2].VirtualAddress,
                                               pe.OPTIONAL_HEADER.DATA_DIRECTORY[2].Size)),
             ('checksumValid', ('true' if pe.verify_checksum() else 'false') if pe.OPTIONAL_HEADER.CheckSum
              else 'none')]
    resources = []
    directory = getattr(pe, 'DIRECTORY_ENTRY_RESOURCE', None)
    for kind in directory.entries if directory else []:
        for name in kind.directory.entries:
            for language in name.directory.entries:
                rva, size = language.data.struct.OffsetToData, language.data.struct.Size
                blob = pe.get_data(rva, size)
                resources.append(f'{ident(kind)}/{ident(name)}/{language.id}')
                if kind.id == 6:  # RT_STRING
                    for number, text in sorted(name.directory.strings.items()):
                        lines.append((f'string.{number}', text))
                elif kind.id == 24:  # RT_MANIFEST
                    lines.append(('manifest', blob.decode('utf-8')))
                elif kind.id == 14:  # RT_GROUP_ICON
                    count = struct.unpack_from('<H', blob, 4)[0]
                    entries = [struct.unpack_from('<BBBBHHIH', blob, 6 + 14 * i) for i in range(count)]
                    lines.append((f'group.{ident(name)}', ';'.join(
                        f'{w or 256}x{h or 256} planes {p} bits {b} bytes {n} id {i}'
                        for w, h, _, _, p, b, n, i in entries)))
    lines.append(('resources', ' '.join(resources)))
    if hasattr(pe, 'VS_FIXEDFILEINFO'):
        fixed = pe.VS_FIXEDFILEINFO[0]

        def numbers(high, low):
            return f'{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}'

        lines.append(('version.file', numbers(fixed.FileVersionMS, fixed.FileVersionLS)))
        lines.append(('version.product', numbers(fixed.ProductVersionMS, fixed.ProductVersionLS)))
        for info in pe.FileInfo[0]:
            if info.Key == b'StringFileInfo':
                for table in info.StringTable:
                    for key, value in table.entries.items():
                        lines.append((f'version.{table.LangID.decode()}.{key.decode()}', joined(value.decode('utf-8'))))
            elif info.Key == b'VarFileInfo':
                for var in info.Var:
                    lines.append(('version.translation', ' '.join(var.entry.values())))
    for key, value in lines:
        text = str(value).replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n')
        sys.stdout.buffer.write(f'{key}\t{text}\n'.encode('utf-8'))


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
