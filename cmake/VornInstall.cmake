# What `cmake --install` puts under the prefix: the program and its host
# side by side in bin/, the client library in lib/, the public headers in
# include/vorn/, a CMake package (find_package(Vorn) -> Vorn::client) with its
# version file, and the pkg-config file vorn.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS vorn-qt-example RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(example vorn-todo vorn-editor)
  if(TARGET ${example})
    install(TARGETS ${example} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
if(TARGET uihost)
  install(TARGETS uihost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(TARGETS vorn_client EXPORT VornTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/vorn DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# Where this installation's host lies, written when it is installed (so under
# the prefix actually given to `cmake --install`): programs built against it
# look there too (vorn/application.h).
install(CODE "
  file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_INCLUDEDIR}/vorn/installed_paths.h\"
       \"// Written by cmake --install: where this installation keeps uihost.\\n#pragma once\\n#define VORN_INSTALLED_BIN_DIR \\\"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\\\"\\n\")
")

set(VORN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vorn)
install(EXPORT VornTargets NAMESPACE Vorn:: DESTINATION ${VORN_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VornConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VornConfig.cmake INSTALL_DESTINATION ${VORN_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VornConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VornConfig.cmake ${PROJECT_BINARY_DIR}/VornConfigVersion.cmake
        DESTINATION ${VORN_CMAKE_DIR})

set(VORN_PC_EXTRA_LIBS "")
if(VORN_SANITIZE)
  set(VORN_PC_EXTRA_LIBS " -fsanitize=${VORN_SANITIZE}")  # as Vorn::client's link options
endif()
# From lib/pkgconfig (or lib/<arch>/pkgconfig) back up to the prefix.
file(RELATIVE_PATH VORN_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" VORN_PC_TO_PREFIX "${VORN_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/vorn.pc.in ${PROJECT_BINARY_DIR}/vorn.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vorn.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The README's "Writing a program" section, as a page of its own.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
file(READ ${PROJECT_SOURCE_DIR}/README.md VORN_README)
string(FIND "${VORN_README}" "## Writing a program" VORN_PAGE_START)
if(VORN_PAGE_START LESS 0)
  message(FATAL_ERROR "README.md has no \"## Writing a program\" section")
endif()
string(SUBSTRING "${VORN_README}" ${VORN_PAGE_START} -1 VORN_PAGE)
string(FIND "${VORN_PAGE}" "\n## " VORN_PAGE_END)
string(SUBSTRING "${VORN_PAGE}" 0 ${VORN_PAGE_END} VORN_PAGE)
string(REPLACE "## Writing a program" "# Writing a program with Vorn" VORN_PAGE "${VORN_PAGE}")
file(WRITE ${PROJECT_BINARY_DIR}/writing-a-program.md "${VORN_PAGE}\n")
install(FILES ${PROJECT_BINARY_DIR}/writing-a-program.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
