# The shipped stub: a 32-bit GUI executable padded to exactly STUB_IMAGE_SIZE
# (32768) bytes, so that the OptionsBlock and the archive that the packager
# appends start at a fixed file offset (the stub and mksfx read it from the
# image's headers).
#
# The C runtime's start-up code and libraries are left out: the stub has its
# own process entry (runtime/entry_win32.cpp) and the few primitives the
# compiler expects (runtime/freestanding_win32.cpp). It links only against
# kernel32, user32 and shell32, which Windows always loads from System32.

set(STUB_IMAGE_SIZE 32768)

file(GLOB STUB_RESOURCES CONFIGURE_DEPENDS ui/*.rc runtime/*_win32.rc)

add_executable(sfx_image WIN32 ${STUB_SOURCES} ${STUB_WIN32_ONLY} ${STUB_RESOURCES})
set_target_properties(sfx_image PROPERTIES OUTPUT_NAME sfx-linked)
target_include_directories(sfx_image PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_compile_definitions(sfx_image PRIVATE WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601 NOMINMAX)

# Size matters more than speed here: nothing in the stub is hot except the
# decoder loops, and those are bound by the file reads.
#   -fno-asynchronous-unwind-tables: no exceptions, so no unwind tables.
#   -fno-threadsafe-statics: one thread; no guard calls into a runtime.
#   -fno-use-cxa-atexit: static destructors go through atexit, which the
#     stub maps onto its own exit handlers.
#   -fno-ident: no compiler banner in the image.
#   -mpreferred-stack-boundary=2: the 4-byte stack alignment that Win32
#     guarantees anyway; nothing in the stub needs more (no SSE), so no
#     function pads its frame to 16 bytes.
#   -mno-stack-arg-probe -mno-accumulate-outgoing-args: no frame probes the
#     stack page by page, which Windows needs only for frames past its 4 KB
#     guard page; -Wframe-larger-than=4000 (an error with -Werror) keeps every
#     frame below that, so arguments are pushed rather than stored into a
#     frame reserved up front (about 1.5 KB).
#   -Oz (GCC 12 on): smaller than -Os wherever it can be; the decoder loops
#     keep -Os (below). With it, a routine called from one place is best
#     inlined after all (-fno-inline-functions-called-once, which saved about
#     800 bytes under -Os, costs 100 here).
#   -fomit-frame-pointer: no frame pointer, which this target keeps by
#     default; EBP is one more register, and no function sets it up (about 650
#     bytes). The fatal error report takes its address from the return
#     address, not from frames.
#   -fno-shrink-wrap: each function saves its registers once, on entry,
#     instead of again on each path that needs them (about 40 bytes).
#   -malign-data=abi: arrays and texts aligned as the ABI asks, not to 32
#     bytes for speed (about 150 bytes of read-only data).
#   -flto: the whole stub optimised as one unit, which drops the per-file
#     copies of the string routines and inlines across files (about 3 KB).
# No -fdata-sections: for this target GCC then puts zero-initialised variables
# into .data$name sections, which take file space (7 KB of CRC tables), where
# without it they go to .bss, which takes none.
target_compile_options(sfx_image PRIVATE
  $<$<COMPILE_LANGUAGE:CXX>:${STUB_CXX_FLAGS} ${STUB_CODEGEN_FLAGS} -ffunction-sections
    -fno-use-cxa-atexit -fno-ident -mno-stack-arg-probe -Wframe-larger-than=4000>)

# The memory primitives must not be recognised as memcpy/memset loops and
# compiled into calls to themselves; they stay out of the link-time
# optimisation, which would otherwise see them with the flags of their callers.
set_source_files_properties(${CMAKE_SOURCE_DIR}/runtime/freestanding_win32.cpp PROPERTIES
  COMPILE_OPTIONS "-fno-tree-loop-distribute-patterns;-fno-builtin;-fno-lto")

# The Deflate decoder, the CRC and the cipher keep -Os: their loops are the
# only hot code, and -Oz trades speed for bytes there. (The code tables are built once per Deflate block.) The
# link-time optimisation keeps each function's level as its file was compiled.
set_source_files_properties(${STUB_HOT_SOURCES} PROPERTIES COMPILE_OPTIONS "-Os")

# windres: the dialog templates, the icon and the manifest. The resource
# scripts include their files relative to their own folder.
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I${CMAKE_SOURCE_DIR} -I${CMAKE_SOURCE_DIR}/ui -I${CMAKE_SOURCE_DIR}/runtime")

# -nostdlib: no C runtime start-up, no msvcrt import; -lgcc supplies the 64-bit
# arithmetic helpers and the stack probe. The entry point carries an
# underscore because i686 C names do.
#   --dynamicbase/--nxcompat: address randomisation and no-execute data, as
#     expected of a program started from untrusted folders.
#   --no-insert-timestamp: the same sources give the same bytes.
target_link_options(sfx_image PRIVATE
  -nostdlib -nostartfiles -s -flto -Os -mpreferred-stack-boundary=2 -mno-stack-arg-probe
  -mno-accumulate-outgoing-args -Wframe-larger-than=4000 -fomit-frame-pointer -Werror
  -Wl,--entry,_StubEntryPoint
  -Wl,--gc-sections
  -Wl,--subsystem,windows
  -Wl,--dynamicbase -Wl,--nxcompat
  -Wl,--no-insert-timestamp
  -Wl,--major-os-version,5,--minor-os-version,1
  -Wl,--major-subsystem-version,5,--minor-subsystem-version,1
  -Wl,-Map,${CMAKE_BINARY_DIR}/sfx.map
  -Wl,-T,${CMAKE_SOURCE_DIR}/cmake/win32-stub.ld -Wl,--orphan-handling=error)
set_property(TARGET sfx_image APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/win32-stub.ld)
target_link_libraries(sfx_image PRIVATE kernel32 user32 shell32 gcc)

# One code section, and the image padded to exactly StubImageSize bytes by its
# last section, the resources (cmake/fit-image.py).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/sfx.exe
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/fit-image.py
          $<TARGET_FILE:sfx_image> ${CMAKE_BINARY_DIR}/sfx.exe ${STUB_IMAGE_SIZE}
  DEPENDS sfx_image ${CMAKE_SOURCE_DIR}/cmake/fit-image.py
  COMMENT "Fitting the stub into ${STUB_IMAGE_SIZE} bytes"
  VERBATIM)
add_custom_target(sfx ALL DEPENDS ${CMAKE_BINARY_DIR}/sfx.exe)

# The Wine end-to-end tests drive the stub with a small Windows program.
include(${CMAKE_SOURCE_DIR}/tests/wine/driver.cmake)
# The floor that the Wine benchmark measures the stub against.
include(${CMAKE_SOURCE_DIR}/tests/bench/floor.cmake)
# The packaging tool, cross-built for Windows users.
include(${CMAKE_SOURCE_DIR}/tools/mksfx/mksfx.cmake)
