# The floor of the Wine benchmark (tests/bench/wine_bench.sh): a plain Win32
# loop that writes the files of an archive. Built like the scenario driver:
# the ordinary C runtime, linked statically.
add_executable(write_floor ${CMAKE_SOURCE_DIR}/tests/bench/write_floor.cpp)
target_compile_options(write_floor PRIVATE -Wall -Wextra -Werror -O2)
target_link_options(write_floor PRIVATE -static -static-libgcc -static-libstdc++)
