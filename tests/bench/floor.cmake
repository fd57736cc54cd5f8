# The floors of the Wine benchmarks, plain Win32 programs built like the
# scenario driver (the ordinary C runtime, linked statically):
#   write_floor   writes the files of an archive held in memory
#                 (tests/bench/wine_bench.sh, many small files);
#   stream_floor  streams each entry of an archive in 32 KiB pieces: stored
#                 ones as they are, deflated ones through zlib
#                 (tests/bench/wine_decode_bench.sh, one large entry).
add_executable(write_floor ${CMAKE_SOURCE_DIR}/tests/bench/write_floor.cpp)
add_executable(stream_floor ${CMAKE_SOURCE_DIR}/tests/bench/stream_floor.cpp)
# zlib for the cross compiler (libz-mingw-w64-dev), linked in.
find_library(BENCH_ZLIB_STATIC NAMES libz.a REQUIRED)
find_path(BENCH_ZLIB_INCLUDE zlib.h REQUIRED)
target_include_directories(stream_floor SYSTEM PRIVATE ${BENCH_ZLIB_INCLUDE})
target_link_libraries(stream_floor PRIVATE ${BENCH_ZLIB_STATIC})
foreach(floor write_floor stream_floor)
  target_compile_options(${floor} PRIVATE -Wall -Wextra -Werror -O2)
  target_link_options(${floor} PRIVATE -static -static-libgcc -static-libstdc++)
endforeach()
