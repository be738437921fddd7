# Installation: programs, library, headers, pkg-config and CMake package files, manual
# pages, the shipped texmf.cnf; and a Debian package through CPack.
include(CMakePackageConfigHelpers)

set_target_properties(libtrove PROPERTIES EXPORT_NAME trove)
set(installed_programs)
foreach(program metrix trove_tool)
  if(TARGET ${program})
    list(APPEND installed_programs ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  endif()
endforeach()

install(TARGETS libtrove EXPORT troveTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS ${installed_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/trove DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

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

install(FILES ${PROJECT_SOURCE_DIR}/doc/man/metrix.1 ${PROJECT_SOURCE_DIR}/doc/man/trove.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 OPTIONAL)
# Where the compiled-in TEXMFCNF path finds it from the installed programs.
install(FILES ${PROJECT_SOURCE_DIR}/share/texmf.cnf DESTINATION ${CMAKE_INSTALL_DATADIR}/texmf/forge)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME metrix-trove)
set(CPACK_PACKAGE_VENDOR "metrix developers")
set(CPACK_PACKAGE_CONTACT "metrix developers <metrix-bugs@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "AFM to TFM/VPL converter and TeX file-search library")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION tex)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
