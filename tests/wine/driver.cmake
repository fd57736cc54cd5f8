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

# The same program as a Windows (GUI) program: the stand-in setup that test
# archives carry (sfxdriver --setup). A console program started by the SFX
# would get a console host of its own, which Wine keeps running a while in
# the setup's folder, so the folder could not be removed on time.
add_executable(sfxsetup WIN32 ${CMAKE_SOURCE_DIR}/tests/wine/sfxdriver.cpp)
target_include_directories(sfxsetup PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(sfxsetup PRIVATE -Wall -Wextra -Werror -O1)
target_link_options(sfxsetup PRIVATE -static -static-libgcc -static-libstdc++ -mwindows)
target_link_libraries(sfxsetup PRIVATE version)
