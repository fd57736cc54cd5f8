# The install tree and the manual page, tested as a packager uses them: each
# case installs this build into a scratch prefix. Cases are skipped (77) while
# the Windows stub that SFX_STUB names is not built.
set(INSTALL_TEST_ENV
  BUILD_DIR=${CMAKE_BINARY_DIR}
  SOURCE_DIR=${CMAKE_SOURCE_DIR}
  SFX_STUB=${SFX_STUB}
  SFX_EXTRACT=$<TARGET_FILE:sfx-extract>
  VERSION=${PROJECT_VERSION})
foreach(case RunsFromAnotherFolderWithoutStub StubLookupOrder NoStubNamesEveryPlace VersionNamesTheStub
             ManualPageRendersWithoutWarnings ManualPageTrueToHelp)
  add_test(NAME install.${case}
           COMMAND ${CMAKE_COMMAND} -E env ${INSTALL_TEST_ENV}
                   ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${case})
  set_tests_properties(install.${case} PROPERTIES SKIP_RETURN_CODE 77)
endforeach()
