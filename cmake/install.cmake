# What `cmake --install` puts where packagers expect it. Components: "tool"
# (mksfx, the stub, the manual page) and "doc" (README and licence).
include(GNUInstallDirs)

install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kovarin-sfx COMPONENT doc)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  # Side by side: mksfx.exe takes the sfx.exe beside it.
  install(TARGETS mksfx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
  install(FILES ${CMAKE_BINARY_DIR}/sfx.exe DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
  return()
endif()

# The stub is a product of the Windows build; the native build only knows
# where that lies and installs it when it is there.
set(SFX_STUB ${CMAKE_SOURCE_DIR}/build/win32/sfx.exe CACHE FILEPATH
    "The Windows stub sfx.exe that the install places in share/kovarin-sfx")
set(SFX_STUB_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/kovarin-sfx)

# mksfx looks for the stub relative to its own folder, so an install tree
# still works after it is moved or unpacked elsewhere.
file(RELATIVE_PATH MKSFX_STUB_DATA_DIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/kovarin-sfx)
target_compile_definitions(mksfx PRIVATE MKSFX_STUB_DATA_DIR="${MKSFX_STUB_DATA_DIR}")

install(TARGETS mksfx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
install(CODE "
  if(NOT EXISTS \"${SFX_STUB}\")
    message(WARNING \"The stub ${SFX_STUB} is not built, so it is not installed: \"
                    \"build the win32 preset first or set SFX_STUB; until then mksfx needs --stub.\")
  endif()" COMPONENT tool)
install(FILES ${SFX_STUB} DESTINATION ${SFX_STUB_INSTALL_DIR} RENAME sfx.exe OPTIONAL COMPONENT tool)
install(FILES ${CMAKE_SOURCE_DIR}/docs/mksfx.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
