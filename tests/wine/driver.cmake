# The Windows program that plays the end-to-end scenarios against an SFX under
# Wine. An ordinary console program with the C runtime, linked statically so
# that it needs no MinGW DLLs in the Wine prefix.
add_executable(sfxdriver ${CMAKE_SOURCE_DIR}/tests/wine/sfxdriver.cpp)
# The scripts name controls as ui/resource_ids.h does.
target_include_directories(sfxdriver PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(sfxdriver PRIVATE -Wall -Wextra -Werror -O1)
target_link_options(sfxdriver PRIVATE -static -static-libgcc -static-libstdc++)
# The version API, through which the branding scenarios read version resources.
target_link_libraries(sfxdriver PRIVATE version)
