#!/usr/bin/env python3
"""The stub's post-link step: fit-image.py LINKED OUTPUT LIMIT

The linker (with cmake/win32-stub.ld) lays out .text, .rdata, .idata and
.reloc back to back in memory but gives each its own section header and its
own 512-byte blocks of the file. Here they become one section, readable and
executable, never writable (the loader unprotects the import address table
and the relocated pages while it fills them in); with .bss and .rsrc that is
three section headers, and the headers take one 512-byte block.

The resources stay the last section and take the padding: their raw data
(and their size in memory) grows until the file is exactly LIMIT bytes, so
the image that the headers describe is the whole file, and the stub finds
where its image ends, and its OptionsBlock begins, from its own headers.

Fails when the image does not fit LIMIT bytes. Otherwise prints the room
left: whole 512-byte blocks, and what the code and the resources still have
before their next block.
"""
import struct
import sys

FILE_BLOCK = 512
MERGED = ('.text', '.rdata', '.idata', '.reloc')
CODE, INITIALIZED, UNINITIALIZED = 0x20, 0x40, 0x80
EXECUTE, READ = 0x20000000, 0x40000000


def fail(message):
    sys.exit('fit-image: ' + message)


def align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


class Section:
    def __init__(self, name, vsize, va, characteristics, data):
        self.name, self.vsize, self.va = name, vsize, va
        self.characteristics, self.data = characteristics, data
        self.raw_size = self.raw_pointer = 0

    def header(self):
        return struct.pack('<8s6I2HI', self.name.encode(), self.vsize, self.va, self.raw_size,
                           self.raw_pointer, 0, 0, 0, 0, self.characteristics)


def read_sections(image, table, count):
    sections = []
    for i in range(count):
        name, vsize, va, raw_size, raw_pointer, _, _, _, _, characteristics = struct.unpack_from(
            '<8s6I2HI', image, table + 40 * i)
        # The section's bytes in memory: its raw data, zeros behind it.
        data = image[raw_pointer:raw_pointer + min(raw_size, vsize)] if raw_size else b''
        sections.append(Section(name.rstrip(b'\0').decode(), vsize, va, characteristics, data))
    return sections


def merge(parts):
    """One section for parts that follow one another in memory."""
    start = parts[0].va
    data = bytearray()
    for previous, part in zip([None] + parts, parts):
        if previous and not previous.va + previous.vsize <= part.va < previous.va + previous.vsize + 16:
            fail(f'{part.name} does not follow {previous.name} in memory; see cmake/win32-stub.ld')
        data += bytes(part.va - start - len(data)) + part.data
        data += bytes(part.va - start + part.vsize - len(data))
    return Section('.text', len(data), start, CODE | EXECUTE | READ, bytes(data))


def checksum(image, at):
    """The PE checksum: 16-bit one's complement sum, the field itself as zero, plus the length."""
    words = image[:at] + bytes(4) + image[at + 4:]
    total = sum(struct.unpack(f'<{len(words) // 2}H', words[:len(words) & ~1]))
    if len(words) & 1:
        total += words[-1]
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(image)


def main(linked, output, limit):
    image = open(linked, 'rb').read()
    pe = struct.unpack_from('<I', image, 0x3C)[0]
    if image[pe:pe + 4] != b'PE\0\0':
        fail(f'{linked} is not a PE image')
    count, optional_size = struct.unpack_from('<H12xH', image, pe + 6)
    optional = pe + 24
    section_alignment = struct.unpack_from('<I', image, optional + 32)[0]
    sections = read_sections(image, optional + optional_size, count)

    names = [s.name for s in sections]
    if names != list(MERGED) + ['.bss', '.rsrc']:
        fail(f'unexpected sections {names}; see cmake/win32-stub.ld')
    code = merge(sections[:len(MERGED)])
    bss, resources = sections[len(MERGED):]
    # Nothing writes the resources.
    resources.characteristics = INITIALIZED | READ
    sections = [code, bss, resources]

    table = optional + optional_size
    headers_size = align(table + 40 * len(sections), FILE_BLOCK)
    at = headers_size
    for s in sections:
        if s.data:
            s.raw_pointer, s.raw_size = at, align(len(s.data), FILE_BLOCK)
            at += s.raw_size
    if at > limit:
        fail(f'The linked stub is {at} bytes: {at - limit} bytes over the {limit}-byte image. '
             f'The OptionsBlock and the archive start behind the image; make the stub smaller.')
    room = limit - at
    code_spare = code.raw_size - len(code.data)
    resources_spare = resources.raw_size - len(resources.data)
    # The padding belongs to the last section, in the file and in memory.
    resources.raw_size += room
    resources.vsize = resources.raw_size
    size_of_image = align(resources.va + resources.vsize, section_alignment)

    out = bytearray(image[:table])
    for s in sections:
        out += s.header()
    out += bytes(headers_size - len(out))
    for s in sections:
        if s.data:
            out += s.data + bytes(s.raw_size - len(s.data))
    struct.pack_into('<H', out, pe + 6, len(sections))
    struct.pack_into('<II', out, optional + 4,
                     sum(s.raw_size for s in sections if s.characteristics & CODE),
                     sum(s.raw_size for s in sections if s.characteristics & INITIALIZED))
    struct.pack_into('<II', out, optional + 56, size_of_image, headers_size)
    struct.pack_into('<I', out, optional + 64, checksum(out, optional + 64))
    open(output, 'wb').write(out)
    print(f'Stub image: {at} of {limit} bytes used, {room} bytes left; '
          f'before their next {FILE_BLOCK}-byte block the code has {code_spare} bytes '
          f'and the resources {resources_spare}')


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]))
