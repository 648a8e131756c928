# Installs the systemd units and the logrotate snippet. Runs at install time,
# included from the install code of the top-level CMakeLists.txt, because
# both destinations depend on the prefix given then (cmake --install
# --prefix, or /usr when CPack builds the package), not on the one the build
# was configured with:
#
# - the logrotate snippet goes to <sysconfdir>/logrotate.d/vex, where
#   <sysconfdir> is /etc for the prefixes / and /usr, /etc/opt/<name> for
#   /opt/<name>, else <prefix>/etc (the rule of GNUInstallDirs);
# - the units go to <prefix>/<unit dir>/vex.service and vex@.service, and
#   their /usr paths are rewritten for any other prefix.
#
# Expects VEX_SOURCE_DIR, VEX_BINDIR, VEX_DOCDIR, VEX_SYSCONFDIR and
# VEX_SYSTEMD_UNITDIR (relative to the prefix unless absolute).

string(REGEX REPLACE "(.)/+$" "\\1" vex_prefix "${CMAKE_INSTALL_PREFIX}")

function(vex_absolute relative result)
  if(IS_ABSOLUTE "${relative}")
    set(${result} "${relative}" PARENT_SCOPE)
  elseif(vex_prefix STREQUAL "/")
    set(${result} "/${relative}" PARENT_SCOPE)
  else()
    set(${result} "${vex_prefix}/${relative}" PARENT_SCOPE)
  endif()
endfunction()

if(IS_ABSOLUTE "${VEX_SYSCONFDIR}")
  set(vex_sysconfdir "${VEX_SYSCONFDIR}")
elseif(vex_prefix STREQUAL "/" OR vex_prefix STREQUAL "/usr")
  set(vex_sysconfdir "/${VEX_SYSCONFDIR}")
elseif(vex_prefix MATCHES "^/opt/(.+)$")
  set(vex_sysconfdir "/${VEX_SYSCONFDIR}/opt/${CMAKE_MATCH_1}")
else()
  vex_absolute("${VEX_SYSCONFDIR}" vex_sysconfdir)
endif()
vex_absolute("${VEX_BINDIR}" vex_bindir)
vex_absolute("${VEX_DOCDIR}" vex_docdir)
vex_absolute("${VEX_SYSTEMD_UNITDIR}" vex_unitdir)

file(INSTALL DESTINATION "${vex_sysconfdir}/logrotate.d" TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     RENAME vex FILES "${VEX_SOURCE_DIR}/packaging/vex.logrotate")

file(INSTALL DESTINATION "${vex_unitdir}" TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     FILES "${VEX_SOURCE_DIR}/packaging/vex.service"
           "${VEX_SOURCE_DIR}/packaging/vex@.service")
if(NOT vex_bindir STREQUAL "/usr/bin" OR
   NOT vex_docdir STREQUAL "/usr/share/doc/vex")
  # file(INSTALL) put the units under DESTDIR; edit those copies.
  foreach(vex_unit_name vex.service vex@.service)
    set(vex_unit "$ENV{DESTDIR}${vex_unitdir}/${vex_unit_name}")
    file(READ "${vex_unit}" vex_text)
    string(REPLACE "ExecStart=/usr/bin/" "ExecStart=${vex_bindir}/" vex_text
                   "${vex_text}")
    string(REPLACE "file:/usr/share/doc/vex/" "file:${vex_docdir}/" vex_text
                   "${vex_text}")
    file(WRITE "${vex_unit}" "${vex_text}")
  endforeach()
endif()
