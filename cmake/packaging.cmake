# Installation and the Debian package.
#
#   cmake --install build [--prefix /usr/local]     the programs, manual pages, examples
#   cd build && cpack -G DEB                        bbs-sysop-tools_VERSION-1_ARCH.deb
#
# Installed: proclam, trelinit, doscmd (and the message-base programs msghigh,
# msgimport and msgshow when they are built) in bin/, a manual page per program in
# share/man/man1/, the READMEs, the licence (as copyright) and example PROCLAM.DEF
# and CONFMAIL.DEF under share/doc/bbs-sysop-tools/, and the systemd units
# proclam@.service, .path and .timer in lib/systemd/system/ under /usr (examples in
# share/doc/bbs-sysop-tools/systemd/ under any other prefix).

set(BBS_PACKAGE_NAME bbs-sysop-tools)
set(BBS_PACKAGE_VERSION ${PROJECT_VERSION} CACHE STRING "Version of the installed package")
set(BBS_PACKAGE_MAINTAINER "BBS sysop tools maintainers <bbs-sysop-tools@localhost>"
    CACHE STRING "Maintainer field of the Debian package (Name <address>)")

include(GNUInstallDirs)
# Documentation goes where Debian keeps it, under the package's name rather than the
# project's (a CMAKE_INSTALL_DOCDIR given on the command line stays).
if(CMAKE_INSTALL_DOCDIR STREQUAL "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}")
  set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${BBS_PACKAGE_NAME})
endif()

# The programs. The message-base programs come from msgbase/ when that is built.
install(TARGETS proclam trelinit doscmd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(adapter msghigh msgimport msgshow)
  if(TARGET ${adapter})
    install(TARGETS ${adapter} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# Manual pages, compressed without a time stamp (so that two builds give the same
# bytes) when gzip is there, as Debian keeps them.
file(GLOB BBS_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)
find_program(BBS_GZIP gzip)
set(BBS_MAN_OUT ${CMAKE_BINARY_DIR}/man)
set(BBS_MAN_FILES)
foreach(page ${BBS_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  if(BBS_GZIP)
    add_custom_command(OUTPUT ${BBS_MAN_OUT}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${BBS_MAN_OUT}
      COMMAND ${CMAKE_COMMAND} -E copy ${page} ${BBS_MAN_OUT}/${name}
      COMMAND ${BBS_GZIP} -9 -n -f ${BBS_MAN_OUT}/${name}
      DEPENDS ${page}
      COMMENT "Manual page ${name}")
    list(APPEND BBS_MAN_FILES ${BBS_MAN_OUT}/${name}.gz)
  else()
    list(APPEND BBS_MAN_FILES ${page})
  endif()
endforeach()
if(BBS_GZIP)
  add_custom_target(man_pages ALL DEPENDS ${BBS_MAN_FILES})
endif()
install(FILES ${BBS_MAN_FILES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Documentation, the licence and the example configuration. The READMEs keep the
# tree's layout, so that the links between them resolve where they are installed; the
# licence is the package's copyright file, where Debian looks for it. The examples
# keep their CR LF line ends: the programs read nothing else.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/doscmd/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/doscmd)
install(FILES ${CMAKE_SOURCE_DIR}/msgbase/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/msgbase)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME copyright)
# The systemd units, for the prefix given at install time (cmake/install_units.cmake).
install(CODE "set(BBS_UNIT_SOURCE \"${CMAKE_SOURCE_DIR}/systemd\")
set(BBS_UNIT_WORK \"${CMAKE_BINARY_DIR}/systemd\")
set(BBS_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(BBS_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install_units.cmake)
install(FILES ${CMAKE_SOURCE_DIR}/examples/PROCLAM.DEF
              ${CMAKE_SOURCE_DIR}/examples/CONFMAIL.DEF
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Debian package.
set(CPACK_PACKAGE_NAME ${BBS_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${BBS_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "BBS sysop tools")
set(CPACK_PACKAGE_CONTACT ${BBS_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "file announcer and setup utility for RBBS with the UTI message-base programs")
# CPack puts the summary first and indents the long description; an empty line
# becomes the " ." of a paragraph break.
set(CPACK_PACKAGE_DESCRIPTION
    "Text-mode tools for the sysop of an RBBS bulletin-board system that
exchanges mail through the UTI message-base programs.

proclam, the file announcer, runs unattended after files arrive in a
download directory. It compares the directory with the snapshot of its last
run and writes one message to SYSOP per new or changed file, then has the
UTI import program post them into the message base.

trelinit, the setup utility, checks the conference mail list CONFMAIL.DEF
and writes the name file UTINAMES.DEF.

doscmd is the command interpreter that COMSPEC names: it lists directories
in the DOS DIR layout and starts programs directly, never through a Unix
shell.")
if(TARGET msghigh AND TARGET msgimport AND TARGET msgshow)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "

msghigh and msgimport are the UTI HIGH and IMPRT programs for a
FidoNet-style *.MSG or JAM message area, as Debian's tossers read it;
msgshow lists and shows the area's messages.")
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${BBS_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library dependencies come from dpkg-shlibdeps (package dpkg-dev, and CPack
# needs file beside it) when they are there; without them, what it computes for a
# Debian 12 build.
find_program(BBS_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(BBS_FILE file)
if(BBS_DPKG_SHLIBDEPS AND BBS_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # The C++ runtime is linked into the programs (compiler.cmake).
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
endif()
set(CPACK_GENERATOR DEB)
# make package_source: the tree without its build directories and git's own files.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build[^/]*/" "/demo/")
include(CPack)
