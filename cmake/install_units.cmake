# Installs the systemd units, run by "cmake --install" and by CPack: the service is
# written for the prefix of this install (where proclam and doscmd are). Under /usr,
# as in the Debian package, the units go where systemd finds a package's units
# (lib/systemd/system); under any other prefix, such as /usr/local, they are examples
# in the documentation, for the sysop to copy to /etc/systemd/system.
#
# Set by the install rule: BBS_UNIT_SOURCE (the tree's systemd/), BBS_UNIT_WORK (a
# directory of the build tree), BBS_BINDIR and BBS_DOCDIR (relative to the prefix).
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(destination "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
else()
  set(destination "${CMAKE_INSTALL_PREFIX}/${BBS_DOCDIR}/systemd")
endif()
set(BBS_BIN "${CMAKE_INSTALL_PREFIX}/${BBS_BINDIR}")
configure_file("${BBS_UNIT_SOURCE}/proclam@.service.in" "${BBS_UNIT_WORK}/proclam@.service"
               @ONLY)
file(INSTALL "${BBS_UNIT_WORK}/proclam@.service" "${BBS_UNIT_SOURCE}/proclam@.path"
             "${BBS_UNIT_SOURCE}/proclam@.timer"
     DESTINATION "${destination}"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
