/* The stub's layout in memory, for i686-w64-mingw32-ld.
 *
 * Code, read-only data, imports and base relocations follow one another
 * without a page between them, so that cmake/fit-image.py can make them one
 * read-and-execute section: with the zero-initialised data and the resources
 * that is three section headers, and the headers fit one 512-byte block of
 * the file instead of two; the code's last block is shared instead of each
 * part rounding its own up to 512 bytes.
 *
 * The base relocations come last of the four: the linker sizes them after
 * laying out everything they point into. The resources are the last section
 * of the image, so that they can take its padding (and be replaced whole).
 *
 * Any input section not named here fails the link (--orphan-handling=error)
 * rather than adding a section header of its own. */
OUTPUT_FORMAT(pei-i386)
SECTIONS
{
  .text __image_base__ + __section_alignment__ :
  {
    *(.text)
    *(SORT(.text$*))
    *(.text.*)
    /* runtime/entry_win32.cpp runs these; the startup code of libgcc that
       would otherwise define them is not linked. */
    ___CTOR_LIST__ = .;
    __CTOR_LIST__ = .;
    LONG (-1);
    KEEP (*(.ctors));
    KEEP (*(.ctor));
    KEEP (*(SORT_BY_NAME(.ctors.*)));
    LONG (0);
  }
  .rdata ALIGN(4) :
  {
    *(.rdata)
    *(SORT(.rdata$*))
  }
  /* As the linker's own script: the import descriptors, the zeros that end
     them, the name tables, then the import address table, which the loader
     makes writable while it fills it in. */
  .idata ALIGN(4) :
  {
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    KEEP (SORT(*)(.idata$4))
    __IAT_start__ = .;
    KEEP (SORT(*)(.idata$5))
    __IAT_end__ = .;
    KEEP (SORT(*)(.idata$6))
    KEEP (SORT(*)(.idata$7))
  }
  .reloc ALIGN(4) :
  {
    *(.reloc)
  }
  .bss BLOCK(__section_alignment__) :
  {
    *(.bss)
    *(COMMON)
  }
  .rsrc BLOCK(__section_alignment__) : SUBALIGN(4)
  {
    KEEP (*(.rsrc))
    KEEP (*(.rsrc$*))
  }
  /* The destructors of static objects: nothing would run them, as the
     process ends through ExitProcess and its heap goes with it. */
  /DISCARD/ :
  {
    *(.dtors)
    *(.dtor)
    *(SORT_BY_NAME(.dtors.*))
    *(.drectve)
    *(.note.GNU-stack)
    *(.gnu.lto_*)
  }
}
