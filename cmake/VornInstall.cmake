# What `cmake --install` puts under the prefix: the program and its host
# side by side in bin/, the client library in lib/, the public headers in
# include/vorn/, a CMake package (find_package(Vorn) -> Vorn::client) with its
# version file, and the pkg-config file vorn.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS vorn-qt-example RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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

# From lib/pkgconfig (or lib/<arch>/pkgconfig) back up to the prefix.
file(RELATIVE_PATH VORN_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" VORN_PC_TO_PREFIX "${VORN_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/vorn.pc.in ${PROJECT_BINARY_DIR}/vorn.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vorn.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
