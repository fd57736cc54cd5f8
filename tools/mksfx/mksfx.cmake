# The packaging tool mksfx. Included by the native build (tools/) and by the
# Windows cross build, where it becomes the standalone mksfx.exe. Either way
# the program lands in ${CMAKE_BINARY_DIR}/tools/mksfx/.
set(MKSFX_DIR ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(MKSFX_SOURCE_ROOT ${MKSFX_DIR}/../.. ABSOLUTE)
# Everything but the program's entry and its stub lookup (which takes the
# install layout from install.cmake) is a library, which the native tests
# link too: the name rules are checked through mksfx's code and the stub's.
add_library(mksfxcore STATIC
  ${MKSFX_DIR}/branding.cpp
  ${MKSFX_DIR}/command_line.cpp
  ${MKSFX_DIR}/config.cpp
  ${MKSFX_DIR}/entry_rules.cpp
  ${MKSFX_DIR}/folder_input.cpp
  ${MKSFX_DIR}/info.cpp
  ${MKSFX_DIR}/input_file.cpp
  ${MKSFX_DIR}/json.cpp
  ${MKSFX_DIR}/options_block.cpp
  ${MKSFX_DIR}/output_file.cpp
  ${MKSFX_DIR}/resources.cpp
  ${MKSFX_DIR}/sfx_writer.cpp
  ${MKSFX_DIR}/text.cpp
  ${MKSFX_DIR}/warnings.cpp
  ${MKSFX_DIR}/zip_format.cpp
  ${MKSFX_DIR}/zip_input.cpp
  ${MKSFX_DIR}/zip_span.cpp)
add_executable(mksfx ${MKSFX_DIR}/main.cpp ${MKSFX_DIR}/stub_lookup.cpp)
target_link_libraries(mksfx PRIVATE mksfxcore)
# The sources include the shared headers of the stub's tree as
# startup/options_block.h and archive/..., and the generated code page
# tables as code_page_tables.h.
target_include_directories(mksfxcore PUBLIC ${MKSFX_SOURCE_ROOT} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(mksfxcore PUBLIC zipshared)
add_dependencies(mksfxcore code_page_tables)
target_compile_definitions(mksfx PRIVATE MKSFX_VERSION="${PROJECT_VERSION}")
# A normal tool, unlike the stub: exceptions and RTTI back the STL it uses,
# whatever flags the stub's build sets around it.
foreach(part mksfxcore mksfx)
  target_compile_options(${part} PRIVATE -Wall -Wextra -Werror -fexceptions -frtti)
  set_target_properties(${part} PROPERTIES CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF)
endforeach()
set_target_properties(mksfx PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools/mksfx)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  # Standalone: zlib and the compiler's runtime are linked in, so mksfx.exe
  # needs no DLL beside it.
  find_library(MKSFX_ZLIB_STATIC NAMES libz.a REQUIRED)
  find_path(MKSFX_ZLIB_INCLUDE zlib.h REQUIRED)
  target_include_directories(mksfxcore SYSTEM PUBLIC ${MKSFX_ZLIB_INCLUDE})
  target_link_libraries(mksfxcore PUBLIC ${MKSFX_ZLIB_STATIC})
  target_link_options(mksfx PRIVATE -static -static-libgcc -static-libstdc++ -s)
  target_compile_definitions(mksfxcore PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX)
else()
  find_package(ZLIB REQUIRED)
  target_link_libraries(mksfxcore PUBLIC ZLIB::ZLIB)
  # Levels 10-12: libdeflate's encoder (libdeflate-dev), linked in, so that
  # mksfx needs no library of it where it runs. The Windows build has no
  # libdeflate to link and keeps levels 0-9.
  find_library(MKSFX_LIBDEFLATE_STATIC NAMES libdeflate.a REQUIRED)
  find_path(MKSFX_LIBDEFLATE_INCLUDE libdeflate.h REQUIRED)
  target_include_directories(mksfxcore SYSTEM PUBLIC ${MKSFX_LIBDEFLATE_INCLUDE})
  target_link_libraries(mksfxcore PUBLIC ${MKSFX_LIBDEFLATE_STATIC})
  target_compile_definitions(mksfxcore PUBLIC MKSFX_LIBDEFLATE)
endif()
