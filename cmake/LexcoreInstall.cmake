# cmake --install BUILD [--prefix DIR] lays out:
#   lib/liblexcore.so.0.1.0, liblexcore.so.0, liblexcore.so, libdunzip32.so, libphotocodec.so,
#       libRavenpost.so, libglyphgate.so, libglyphgatex.so
#   bin/lxhscript, bin/lxhregsvr
#   include/lexcore/      the public headers of the C interface
#   lib/pkgconfig/lexcore.pc, lib/cmake/lexcore/  (find_package(lexcore))
#   share/lexcore/sample/ the sample script and its documents
# The pkg-config file and the CMake files find the tree from where they
# lie, so an installed tree may be moved.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The headers a caller includes: the public headers of the layer table
# (source/layers.txt); none of them includes an engine header.
file(STRINGS ${CMAKE_SOURCE_DIR}/source/layers.txt LEXCORE_PUBLIC_HEADERS REGEX "^public[ \t]")
list(TRANSFORM LEXCORE_PUBLIC_HEADERS REPLACE "^public[ \t]+([^ \t#]+).*$" "${CMAKE_SOURCE_DIR}/source/\\1")
install(FILES ${LEXCORE_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lexcore)

target_include_directories(lexcore INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS lexcore EXPORT lexcoreTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

set(lexcore_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/lexcore)
install(EXPORT lexcoreTargets NAMESPACE lexcore:: DESTINATION ${lexcore_cmake_dir})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/lexcoreConfig.cmake.in
  ${CMAKE_BINARY_DIR}/lexcoreConfig.cmake INSTALL_DESTINATION ${lexcore_cmake_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/lexcoreConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/lexcoreConfig.cmake ${CMAKE_BINARY_DIR}/lexcoreConfigVersion.cmake
  DESTINATION ${lexcore_cmake_dir})

file(RELATIVE_PATH LEXCORE_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" LEXCORE_PC_PREFIX "${LEXCORE_PC_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/lexcore.pc.in ${CMAKE_BINARY_DIR}/lexcore.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/lexcore.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(TARGET lxhscript)
  set_target_properties(lxhscript PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  install(TARGETS lxhscript RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/tools/lxhscript/sample/
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lexcore/sample)
endif()
# Registers the library's automation server.
if(TARGET lxhregsvr)
  install(TARGETS lxhregsvr RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# A plug-in of the host's imaging layer, loaded by name; nothing links it.
if(TARGET photocodec)
  install(TARGETS photocodec LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
# The link modules, loaded by name by the host's desktop; nothing links them.
foreach(module Ravenpost glyphgate glyphgatex)
  if(TARGET ${module})
    install(TARGETS ${module} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endforeach()
# The unzip module, loaded from liblexcore.so's folder.
if(TARGET dunzip32)
  install(TARGETS dunzip32 LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
