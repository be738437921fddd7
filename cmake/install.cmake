# Installation: programs, library, headers, pkg-config and CMake package files, manual
# pages, the shipped texmf.cnf; and a Debian package through CPack.
include(CMakePackageConfigHelpers)

set_target_properties(libtrove PROPERTIES EXPORT_NAME trove)
# The programs find libtrove relative to themselves, so that an install into any prefix
# runs without LD_LIBRARY_PATH, whatever prefix the build was configured for. The build tree
# has the same layout, so the programs are built with that run path: a run path that install
# rewrote in place would have to carry spare room, an empty element that makes every start
# look for libraries in the current directory.
set(installed_programs)
foreach(program metrix metrix_family trove_tool)
  if(NOT TARGET ${program})
    continue()
  endif()
  list(APPEND installed_programs ${program})
  # A program that carries the library's code (trove on POSIX) needs no run path.
  get_target_property(libraries ${program} LINK_LIBRARIES)
  if(libraries MATCHES "(^|;)libtrove(;|$)")
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}"
                                                BUILD_WITH_INSTALL_RPATH ON)
  endif()
endforeach()

install(TARGETS libtrove EXPORT troveTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS ${installed_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/trove DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")

# pkg-config: the prefix is taken from the .pc file's own place, so that a tree installed
# with `cmake --install --prefix` (or by a package's staging) names itself.
file(RELATIVE_PATH TROVE_PC_PREFIX_FROM_PCFILEDIR /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" TROVE_PC_PREFIX_FROM_PCFILEDIR "${TROVE_PC_PREFIX_FROM_PCFILEDIR}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/trove.pc.in ${PROJECT_BINARY_DIR}/trove.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/trove.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(trove_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/trove)
install(EXPORT troveTargets NAMESPACE trove:: DESTINATION ${trove_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/troveConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/troveConfig.cmake
                              INSTALL_DESTINATION ${trove_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/troveConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/troveConfig.cmake ${PROJECT_BINARY_DIR}/troveConfigVersion.cmake
        DESTINATION ${trove_cmake_dir})

install(FILES ${PROJECT_SOURCE_DIR}/doc/man/metrix.1 ${PROJECT_SOURCE_DIR}/doc/man/metrix-family.1
              ${PROJECT_SOURCE_DIR}/doc/man/trove.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The compiled-in TEXMFCNF path begins with the directories around the program, so the
# installed programs find this file below their own prefix wherever that is. Its trees are
# named by the prefix given at install time (`cmake --install --prefix`, a package's
# staging), so that other programs of the library, wherever they live, get the same paths.
install(CODE "set(trove_cnf_source [[${PROJECT_SOURCE_DIR}/share/texmf.cnf]])
set(trove_cnf_datadir [[${CMAKE_INSTALL_DATADIR}]])
set(trove_cnf_stage [[${PROJECT_BINARY_DIR}/install]])")
# Staged under a name of its destination, so that installs to several prefixes at once
# (a test's, a package's) never share the file.
install(CODE [[
  set(DATADIR "${CMAKE_INSTALL_PREFIX}/${trove_cnf_datadir}")
  string(SHA1 trove_cnf_key "$ENV{DESTDIR}${DATADIR}")
  set(trove_cnf_staged "${trove_cnf_stage}/${trove_cnf_key}/texmf.cnf")
  configure_file("${trove_cnf_source}" "${trove_cnf_staged}" @ONLY)
  file(INSTALL DESTINATION "${DATADIR}/texmf/forge" TYPE FILE FILES "${trove_cnf_staged}")
]])

# The Debian package: `make package`, built with CMAKE_INSTALL_PREFIX=/usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME metrix-trove)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "metrix developers")
set(CPACK_PACKAGE_CONTACT "metrix developers <metrix-bugs@lists.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "AFM to TFM/VPL font metric converter and TeX file-search library")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "metrix converts the metrics of PostScript Type 1 fonts (AFM files) into TeX font\n"
       "metrics (TFM) and virtual property lists (VPL), with re-encoding, slanting,\n"
       "extension and small capitals. trove finds TeX files along search paths from\n"
       "texmf.cnf, the environment and ls-R databases. The package holds both commands,\n"
       "the shared library libtrove with its C headers, pkg-config and CMake files.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION tex)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The system Internet library is loaded only when a download is asked for, FreeType only when
# a font file is read; the fonts are the ones the shipped texmf.cnf points the AFM path at.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcurl4, libfreetype6, fonts-urw-base35")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
