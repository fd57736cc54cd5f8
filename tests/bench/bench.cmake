# Decoding throughput of the stub's code against zlib and libdeflate, on the
# same compressed files in the same run (tests/bench/decode_bench.cpp). Built
# in the native preset and, on the stub's own code generation, in i686.
if(SFX_STUB_CODEGEN)
  find_package(benchmark REQUIRED)
else()
  find_package(benchmark QUIET)
endif()
find_package(ZLIB REQUIRED)
find_path(LIBDEFLATE_INCLUDE libdeflate.h)
find_library(LIBDEFLATE_LIBRARY NAMES deflate)
if(benchmark_FOUND AND LIBDEFLATE_INCLUDE AND LIBDEFLATE_LIBRARY)
  add_executable(decode_bench ${CMAKE_CURRENT_LIST_DIR}/decode_bench.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/../unit/support/zip_builder.cpp)
  target_include_directories(decode_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../unit)
  target_include_directories(decode_bench SYSTEM PRIVATE ${LIBDEFLATE_INCLUDE})
  target_link_libraries(decode_bench PRIVATE sfxcore benchmark::benchmark ZLIB::ZLIB ${LIBDEFLATE_LIBRARY})
  set_target_properties(decode_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(SFX_STUB_CODEGEN)
    # The link-time step generates the stub's code: as the stub is built.
    target_link_options(decode_bench PRIVATE ${STUB_CODEGEN_FLAGS})
  endif()
elseif(SFX_STUB_CODEGEN)
  message(FATAL_ERROR "decode_bench needs libbenchmark-dev and libdeflate-dev (scripts/setup.sh)")
endif()
