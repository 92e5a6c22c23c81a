# Installation of the library and everything a host developer uses with it.
include(CMakePackageConfigHelpers)

set_target_properties(cvl PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")

install(TARGETS corvlib EXPORT corvlibTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)
install(FILES ${CMAKE_SOURCE_DIR}/include/corvlib.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(TARGETS cvl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)

# pkg-config: the prefix found from where the file lies, so that an install
# moved with `cmake --install --prefix` or DESTDIR still points at itself.
file(RELATIVE_PATH CVL_PC_UP /cvl/${CMAKE_INSTALL_LIBDIR}/pkgconfig /cvl)
string(REGEX REPLACE "/$" "" CVL_PC_UP "${CVL_PC_UP}")
set(CVL_PC_PREFIX "\${pcfiledir}/${CVL_PC_UP}")
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(CVL_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(CVL_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/cmake/corvlib.pc.in ${CMAKE_BINARY_DIR}/corvlib.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/corvlib.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# find_package(corvlib) gives corvlib::corvlib.
set(CVL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/corvlib)
install(EXPORT corvlibTargets NAMESPACE corvlib:: DESTINATION ${CVL_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/corvlibConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/corvlibConfig.cmake INSTALL_DESTINATION ${CVL_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/corvlibConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/corvlibConfig.cmake ${CMAKE_BINARY_DIR}/corvlibConfigVersion.cmake
        DESTINATION ${CVL_CMAKE_DIR} COMPONENT development)

# The manual page and bash completion of cvl.
install(FILES ${CMAKE_SOURCE_DIR}/tools/cvl.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
install(FILES ${CMAKE_SOURCE_DIR}/tools/cvl.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME cvl COMPONENT tools)

# Filter scripts and texture scripts shipped with the engine.
foreach(data scripts data/textures)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${data})
    get_filename_component(leaf ${data} NAME)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/${data}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/corvlib/${leaf} COMPONENT runtime)
  endif()
endforeach()

# The Python package: its modules, the bindings generated from the header and
# the place of the installed library.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  set(CVL_PY_BUILD ${CMAKE_BINARY_DIR}/python/corvlib)
  file(GLOB CVL_PY_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/python/corvlib/*.py)
  add_custom_command(OUTPUT ${CVL_PY_BUILD}/_bindings.py
                     COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/python/gen_bindings.py
                             ${CMAKE_SOURCE_DIR}/include/corvlib.h ${CVL_PY_BUILD}/_bindings.py
                     DEPENDS ${CMAKE_SOURCE_DIR}/python/gen_bindings.py ${CMAKE_SOURCE_DIR}/include/corvlib.h
                     COMMENT "Generating the Python bindings from corvlib.h")
  add_custom_target(corvlib_python ALL DEPENDS ${CVL_PY_BUILD}/_bindings.py)
  add_custom_command(TARGET corvlib_python POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CVL_PY_SOURCES} ${CVL_PY_BUILD}/)
  file(GENERATE OUTPUT ${CVL_PY_BUILD}/_where.py CONTENT "LIBRARY = '$<TARGET_FILE:corvlib>'\n")
  add_dependencies(corvlib_python corvlib)
  set(CORVLIB_PYTHON_DIR "lib/python3/dist-packages" CACHE STRING
      "Where the Python package is installed, relative to the prefix")
  set(CVL_PY_DEST ${CORVLIB_PYTHON_DIR}/corvlib)
  install(FILES ${CVL_PY_SOURCES} ${CVL_PY_BUILD}/_bindings.py DESTINATION ${CVL_PY_DEST} COMPONENT python)
  # Installed, the package finds the library by its soname through the
  # directory it was installed to.
  install(CODE "file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CVL_PY_DEST}/_where.py\"
                \"LIBRARY = '\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/libcorvlib.so.${PROJECT_VERSION_MAJOR}'\\n\")"
          COMPONENT python)
endif()
