# The 32-bit build of the stub's code generation (preset i686): what of the
# tests runs on the code as it ships. The shipped stub is 32-bit and built for
# size; the native build is 64-bit and built for speed, and some of the
# decoder's paths differ with the width of its bit buffer.
#   decode_tests  the decoder's tests: zlib's streams, the fault table, the
#                 tables, the stored copy, the cipher, the CRC-32 and the
#                 saved fuzz inputs;
#   sfx-extract   the whole extraction, for archives.
find_package(GTest REQUIRED)
find_package(ZLIB REQUIRED)
add_executable(decode_tests
  ${CMAKE_SOURCE_DIR}/tests/unit/crc_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/decode_cipher_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/decode_fuzz_regressions_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/decode_inflate_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/decode_stored_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/decode_tables_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/decode_zlib_conformance_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/support/decode_harness.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/support/fixtures.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/support/zip_builder.cpp)
target_include_directories(decode_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit)
target_compile_definitions(decode_tests PRIVATE SFX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" SFX_BINARY_DIR="${CMAKE_BINARY_DIR}")
target_link_libraries(decode_tests PRIVATE sfxcore GTest::gtest GTest::gtest_main ZLIB::ZLIB)
target_link_options(decode_tests PRIVATE ${STUB_CODEGEN_FLAGS})
include(GoogleTest)
gtest_discover_tests(decode_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "TZ=Europe/Berlin")

add_executable(sfx-extract ${CMAKE_SOURCE_DIR}/tools/sfx_extract.cpp)
target_link_libraries(sfx-extract PRIVATE sfxcore)
target_link_options(sfx-extract PRIVATE ${STUB_CODEGEN_FLAGS})
