# The Debian packages (make package): one CPack component each, split as Debian splits a library
# and its programs. Every package carries the licence as share/doc/PACKAGE/copyright, in the
# machine-readable format, and the changelog beside it; a build from source installs the same.

set(KIVO_PACKAGE_MAINTAINER "kivo developers <noreply@kivo.example.org>" CACHE STRING
    "Maintainer field of the Debian packages: distributors put their own name and address here")

# ---- copyright: LICENSE in the machine-readable format ("Expat" is what it calls MIT) ---------
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _license)
if(NOT _license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE has no \"Copyright (c) YEARS HOLDER\" line before its text")
endif()
set(_copyright_holder ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" _license_text)
# Continuation lines start with a space; an empty line is a lone full stop.
string(REPLACE "\n\n" "\n.\n" _license_text "${_license_text}")
string(REPLACE "\n" "\n " _license_text " ${_license_text}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}
Source: ${KIVO_HOMEPAGE}

Files: *
Copyright: ${_copyright_holder}
License: Expat

License: Expat
${_license_text}
")

# ---- changelog: its newest entry is this version ----------------------------------------------
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog _newest LIMIT_COUNT 1)
if(NOT _newest MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog starts with '${_newest}': add an entry for "
          "${PROJECT_NAME} ${PROJECT_VERSION}")
endif()
set(_changelog ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${_changelog}
  COMMAND sh -c "gzip -n -9 -c \"$0\" > \"$1\"" ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog
          ${_changelog}
  DEPENDS debian/changelog
  VERBATIM)
add_custom_target(kivo_changelog ALL DEPENDS ${_changelog})

# What every package's description says first: the project in brief.
set(_about "kivo drives a family of professional video I/O cards (SDI, HDMI and analog
video and audio, frame buffers, mixers, converters and a crosspoint switch):
in this computer, on another one through the device server kivod, or as
simulated cards that need no hardware.")

# kivo_package(COMPONENT NAME name TARGET target SECTION section SUMMARY text DESCRIPTION text
#              [MAN_PAGES page...] [DEPENDS component...])
# Declares the Debian package of COMPONENT, made when TARGET is built: its name, section and
# description (the summary line, the project in brief, then DESCRIPTION; Debian shows lines of
# up to 79 characters), its dependencies on other components beside those dpkg-shlibdeps
# finds, and the manual pages and documents it installs.
set(KIVO_PACKAGE_COMPONENTS)
macro(kivo_package component)
  cmake_parse_arguments(_pkg "" "NAME;TARGET;SECTION;SUMMARY;DESCRIPTION" "MAN_PAGES;DEPENDS"
                        ${ARGN})
  if(TARGET ${_pkg_TARGET})
    string(TOUPPER ${component} _c)
    list(APPEND KIVO_PACKAGE_COMPONENTS ${component})
    set(CPACK_DEBIAN_${_c}_PACKAGE_NAME ${_pkg_NAME})
    set(CPACK_DEBIAN_${_c}_PACKAGE_SECTION ${_pkg_SECTION})
    set(CPACK_COMPONENT_${_c}_DESCRIPTION "${_pkg_SUMMARY}\n${_about}\n\n${_pkg_DESCRIPTION}")
    set(CPACK_COMPONENT_${_c}_DEPENDS ${_pkg_DEPENDS})
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright ${_changelog}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_pkg_NAME} COMPONENT ${component})
    foreach(_page ${_pkg_MAN_PAGES})
      string(REGEX REPLACE "^.*\\.([1-9])$" "\\1" _section ${_page})
      install(FILES ${KIVO_MAN_DIR}/${_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${_section}
              COMPONENT ${component})
    endforeach()
  endif()
endmacro()

# ---- The packages -----------------------------------------------------------------------------
# Named after its SONAME, as Debian names a shared library's package.
set(KIVO_LIB_PACKAGE libkivo${KIVO_SOVERSION})
kivo_package(lib NAME ${KIVO_LIB_PACKAGE} TARGET kivo_shared SECTION libs
  SUMMARY "device library for professional video I/O cards"
  DESCRIPTION "This package contains the shared library.")

kivo_package(dev NAME libkivo-dev TARGET kivo SECTION libdevel DEPENDS lib
  SUMMARY "device library for professional video I/O cards - development files"
  DESCRIPTION "This package contains the headers, the static library, the pkg-config
file, the CMake package and two example programs.")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libkivo-dev/examples COMPONENT dev)

kivo_package(tools NAME kivo-tools TARGET kivoctl SECTION video MAN_PAGES kivoctl.1 kivod.1
  SUMMARY "command-line tool and device server for kivo video I/O cards"
  DESCRIPTION "This package contains kivoctl, which reads and programs a card's
registers, formats, channels, routes and flash and creates simulated cards,
and kivod, the remote device server, with a systemd unit that serves this
computer's cards on loopback.")

kivo_package(procdesk NAME procdesk TARGET procdesk SECTION video MAN_PAGES procdesk.1
  SUMMARY "control panel for a video processor of a kivo video I/O card"
  DESCRIPTION "procdesk shows and changes one video processor of a card: its mode, how
its foreground and background layers are keyed, and the mix position.")

kivo_package(bitflow NAME bitflow TARGET bitflow SECTION video MAN_PAGES bitflow.1
  SUMMARY "video and audio data rate calculator"
  DESCRIPTION "bitflow computes the data rate of a video format and compression, of
audio by sample rate, size and channels, and the storage both need over a
span of time. It needs no card.")

kivo_package(gstreamer NAME gstreamer1.0-kivo TARGET gstkivo SECTION video
  SUMMARY "GStreamer elements for kivo video I/O cards"
  DESCRIPTION "This package contains the GStreamer plugin with kivosink, which plays
raw video out of a card channel, and kivosrc, which captures from one.")

# The Python module for the interpreter it was built for: the extension's ABI tag names that
# Python version, so the package takes that version only, as dh_python3 would say it; numpy is
# imported by the module at run time, which no ELF dependency shows.
kivo_package(python NAME python3-kivo TARGET kivo_python SECTION python
  SUMMARY "Python module for kivo video I/O cards"
  DESCRIPTION "This package contains the Python 3 module kivo: cards, registers, formats,
routes, status, test patterns and simulated cards from Python scripts and
notebooks; frames read into and written from numpy arrays by DMA; and playout
and capture through a channel's ring as iterators.")
if(TARGET kivo_python)
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\1" _python_major ${KIVO_PYTHON_VERSION})
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\2" _python_minor ${KIVO_PYTHON_VERSION})
  math(EXPR _python_next "${_python_minor} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3 (>= ${KIVO_PYTHON_VERSION}~), \
python3 (<< ${_python_major}.${_python_next}), python3-numpy")
endif()

# The runtime library package: its shlibs file, an ldconfig trigger, and Depends from
# dpkg-shlibdeps (cpack_project.cmake.in says why CPack does not find them itself).
configure_file(debian/shlibs.in ${CMAKE_CURRENT_BINARY_DIR}/debian/shlibs @ONLY)
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/debian/shlibs
                                           ${CMAKE_CURRENT_SOURCE_DIR}/debian/triggers)
set(CPACK_DEBIAN_LIB_PACKAGE_SHLIBDEPS OFF)
set(KIVO_SHLIBDEPS_DIR ${CMAKE_CURRENT_BINARY_DIR}/debian/shlibdeps)
file(WRITE ${KIVO_SHLIBDEPS_DIR}/debian/control "")  # dpkg-shlibdeps wants to see one
configure_file(debian/cpack_project.cmake.in
               ${CMAKE_CURRENT_BINARY_DIR}/debian/cpack_project.cmake.genex @ONLY)
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/debian/cpack_project.cmake
     INPUT ${CMAKE_CURRENT_BINARY_DIR}/debian/cpack_project.cmake.genex)

# ---- CPack -----------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/debian/cpack_project.cmake)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KIVO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL ${KIVO_HOMEPAGE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${KIVO_PACKAGE_COMPONENTS})
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SOURCE ${PROJECT_NAME})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies are the Debian packages that provide the libraries the binaries link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
