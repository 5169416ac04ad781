# kivo_add_fltk_program(NAME SOURCES file... [LIBS lib...]): the FLTK program NAME as two
# targets: NAME_core, a static library of SOURCES (everything but the entry point, so that
# tests can build and drive the window) on FLTK and LIBS, and the program NAME from main.cc.
# The program installs to bin/ with its desktop entry and metainfo from packaging/, all in the
# install component NAME.
function(kivo_add_fltk_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBS")
  # Debian's FLTK CMake package names a fluid binary that is packaged separately, so the
  # library and headers are looked up directly.
  find_path(KIVO_FLTK_INCLUDE_DIR FL/Fl.H REQUIRED)
  find_library(KIVO_FLTK_LIBRARY fltk REQUIRED)

  add_library(${name}_core STATIC ${arg_SOURCES})
  target_include_directories(${name}_core PUBLIC ${PROJECT_SOURCE_DIR} ${KIVO_FLTK_INCLUDE_DIR})
  target_link_libraries(${name}_core PUBLIC ${arg_LIBS} ${KIVO_FLTK_LIBRARY})

  add_executable(${name} main.cc)
  target_link_libraries(${name} PRIVATE ${name}_core)

  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${name})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/${name}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT ${name})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/${name}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT ${name})
endfunction()
