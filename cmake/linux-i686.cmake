# 32-bit x86 Linux with the host's g++ (gcc-multilib, g++-multilib): the
# decoder's tests and benchmark on the code generation of the shipped stub,
# which is a 32-bit program. The libraries come from Debian's i386 packages.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
# 64-bit file offsets and inode numbers, as the POSIX layer expects: without
# them stat() fails on file systems with large inode numbers. Not position
# independent, as the stub is not: on i386 that would take a register.
set(CMAKE_C_FLAGS_INIT "-m32 -D_FILE_OFFSET_BITS=64 -fno-pie")
set(CMAKE_CXX_FLAGS_INIT "-m32 -D_FILE_OFFSET_BITS=64 -fno-pie")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -no-pie")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
