# PackageContentsTest: builds the Debian package from a build tree with
# cpack, in a scratch directory of its own, checks what is in it and has
# lintian check it.
#
#   cmake -DCPACK_COMMAND=<cpack> -DCPACK_CONFIG=<build>/CPackConfig.cmake
#         -DSCRATCH_DIR=<dir> -DEXPECTED_VERSION=<x.y.z-r>
#         -P check_package.cmake
#
# cpack reuses the build tree's binaries (its preinstall step is a no-op once
# the tree is built, and ctest runs after the build) and writes only below
# SCRATCH_DIR, which belongs to this test alone. Prints "PackageContentsTest
# skipped:" and succeeds when dpkg-deb is missing (not a Debian system), and
# also, after all other checks have passed, when lintian is missing.

cmake_minimum_required(VERSION 3.25)

foreach(required CPACK_COMMAND CPACK_CONFIG SCRATCH_DIR EXPECTED_VERSION)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "check_package.cmake needs -D${required}=...")
  endif()
endforeach()

find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG_DEB)
  message("PackageContentsTest skipped: dpkg-deb is not installed")
  return()
endif()
find_program(DPKG dpkg)

set(problems "")
# Records a problem (the arguments are joined); all are reported at the end.
function(problem)
  string(CONCAT text ${ARGV})
  set(problems "${problems}  - ${text}\n" PARENT_SCOPE)
endfunction()

# Runs a command that must succeed; its standard output goes to `out`.
function(run out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "${shown} failed (${status}):\n${output}${errors}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

# --- Build the package -------------------------------------------------------
file(REMOVE_RECURSE "${SCRATCH_DIR}")
file(MAKE_DIRECTORY "${SCRATCH_DIR}")
run(ignored "${CPACK_COMMAND}" -G DEB --config "${CPACK_CONFIG}"
    -B "${SCRATCH_DIR}")
file(GLOB packages "${SCRATCH_DIR}/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb in ${SCRATCH_DIR}, found ${count}")
endif()
set(deb "${packages}")
get_filename_component(debName "${deb}" NAME)

# --- Control fields ----------------------------------------------------------
run(control "${DPKG_DEB}" -f "${deb}")
function(field name out)
  if(control MATCHES "(^|\n)${name}: ([^\n]*)")
    set(${out} "${CMAKE_MATCH_2}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

set(architecture "")
if(DPKG)
  run(architecture "${DPKG}" --print-architecture)
  string(STRIP "${architecture}" architecture)
endif()
set(expected_Package "vex")
set(expected_Version "${EXPECTED_VERSION}")
set(expected_Section "net")
set(expected_Priority "optional")
set(expected_Architecture "${architecture}")
foreach(name Package Version Section Priority Architecture)
  field(${name} value)
  if(value STREQUAL "")
    problem("control field ${name} is missing")
  elseif(NOT expected_${name} STREQUAL "" AND
         NOT value STREQUAL expected_${name})
    problem("control field ${name} is \"${value}\", "
            "expected \"${expected_${name}}\"")
  endif()
endforeach()
field(Maintainer maintainer)
if(NOT maintainer MATCHES "^[^<]+ <[^@> ]+@[^> ]+>$")
  problem("Maintainer \"${maintainer}\" is not \"Name <address>\"")
endif()
field(Description summary)
if(summary STREQUAL "" OR NOT control MATCHES "\nDescription: [^\n]+\n [^\n]")
  problem("Description needs a summary and a long description")
endif()
field(Depends depends)
foreach(library libc6 libstdc++6 adduser)
  string(REPLACE "+" "\\+" pattern "${library}")
  if(NOT depends MATCHES "(^|, )${pattern}( |,|$)")
    problem("Depends \"${depends}\" does not name ${library}")
  endif()
endforeach()
if(NOT debName STREQUAL "vex_${EXPECTED_VERSION}_${architecture}.deb" AND
   NOT architecture STREQUAL "")
  problem("package file is ${debName}")
endif()

# --- Files -------------------------------------------------------------------
# Every regular file of the package, with its mode.
set(doc ./usr/share/doc/vex)
set(expected_files
    "./usr/bin/vex -rwxr-xr-x"
    "./usr/bin/vex-sandbox -rwxr-xr-x"
    "./usr/lib/systemd/system/vex.service -rw-r--r--"
    "./usr/lib/systemd/system/vex@.service -rw-r--r--"
    "./etc/logrotate.d/vex -rw-r--r--"
    "./usr/share/man/man8/vex.8.gz -rw-r--r--"
    "./usr/share/man/man1/vex-sandbox.1.gz -rw-r--r--"
    "./usr/share/lintian/overrides/vex -rw-r--r--"
    "${doc}/copyright -rw-r--r--"
    "${doc}/changelog.Debian.gz -rw-r--r--"
    "${doc}/README.md -rw-r--r--"
    "${doc}/docs/configuration.md -rw-r--r--"
    "${doc}/docs/commands.md -rw-r--r--"
    "${doc}/docs/running.md -rw-r--r--"
    "${doc}/docs/sandbox.md -rw-r--r--"
    "${doc}/examples/Vex.cfg -rw-r--r--"
    "${doc}/examples/VexU.lst -rw-r--r--"
    "${doc}/examples/responses.txt -rw-r--r--"
    "${doc}/sandbox/README.md -rw-r--r--"
    "${doc}/sandbox/examples/try_the_bot.script -rw-r--r--")

run(listing "${DPKG_DEB}" -c "${deb}")
string(REPLACE "\n" ";" lines "${listing}")
set(found_files "")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^([-dlrwxsStT]+) ([^ ]+) +[0-9]+ [^ ]+ [^ ]+ (.+)$")
    problem("cannot read listing line \"${line}\"")
    continue()
  endif()
  set(mode "${CMAKE_MATCH_1}")
  set(owner "${CMAKE_MATCH_2}")
  set(path "${CMAKE_MATCH_3}")
  if(NOT owner STREQUAL "root/root")
    problem("${path} is owned by ${owner}, not root/root")
  endif()
  if(NOT path STREQUAL "./" AND NOT path MATCHES "^\\./(usr|etc)/")
    problem("${path} lies outside /usr and /etc")
  endif()
  if(mode MATCHES "^d")
    if(NOT mode STREQUAL "drwxr-xr-x")
      problem("directory ${path} has mode ${mode}")
    endif()
  elseif(mode MATCHES "^-")
    list(APPEND found_files "${path} ${mode}")
  else()
    problem("${path} is neither a file nor a directory (${mode})")
  endif()
endforeach()
foreach(entry IN LISTS expected_files)
  list(FIND found_files "${entry}" at)
  if(at EQUAL -1)
    problem("missing or with another mode: ${entry}")
  endif()
endforeach()
foreach(entry IN LISTS found_files)
  list(FIND expected_files "${entry}" at)
  if(at EQUAL -1)
    problem("not expected in the package: ${entry}")
  endif()
endforeach()

# --- Maintainer scripts and conffiles ----------------------------------------
run(info "${DPKG_DEB}" -I "${deb}")
foreach(script postinst prerm postrm)
  # dpkg-deb -I marks executable control files with '*'.
  if(NOT info MATCHES "\\* +${script} ")
    problem("control script ${script} is missing or not executable")
  endif()
endforeach()
set(controlDir "${SCRATCH_DIR}/control")
run(ignored "${DPKG_DEB}" -e "${deb}" "${controlDir}")
if(EXISTS "${controlDir}/conffiles")
  file(STRINGS "${controlDir}/conffiles" conffiles)
else()
  set(conffiles "")
endif()
if(NOT conffiles STREQUAL "/etc/logrotate.d/vex")
  problem("conffiles is \"${conffiles}\", expected /etc/logrotate.d/vex")
endif()

# --- What the installed files say --------------------------------------------
set(root "${SCRATCH_DIR}/root")
run(ignored "${DPKG_DEB}" -x "${deb}" "${root}")
function(expect_lines file)
  if(NOT EXISTS "${root}/${file}")
    return()  # reported above
  endif()
  file(STRINGS "${root}/${file}" contents)
  foreach(wanted IN LISTS ARGN)
    list(FIND contents "${wanted}" at)
    if(at EQUAL -1)
      problem("${file} lacks the line \"${wanted}\"")
      set(problems "${problems}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()
set(common_unit_lines
    "ExecStart=/usr/bin/vex" "User=vex" "Restart=on-failure" "LimitCORE=0"
    "MemoryMax=128M" "MemorySwapMax=0" "ProtectSystem=strict"
    "NoNewPrivileges=yes" "WantedBy=multi-user.target")
expect_lines(usr/lib/systemd/system/vex.service ${common_unit_lines}
             "WorkingDirectory=/var/lib/vex" "ReadWritePaths=/var/lib/vex")
expect_lines(usr/lib/systemd/system/vex@.service ${common_unit_lines}
             "WorkingDirectory=/var/lib/vex/%i"
             "ReadWritePaths=/var/lib/vex/%i")
expect_lines(etc/logrotate.d/vex
             "/var/lib/vex/Vex.log /var/lib/vex/*/Vex.log {" "	compress"
             "	su vex vex" "	postrotate")
# The bots reopen their logs on SIGHUP; a copy and truncation would lose
# lines.
if(EXISTS "${root}/etc/logrotate.d/vex")
  file(READ "${root}/etc/logrotate.d/vex" logrotate)
  if(logrotate MATCHES "\n[ \t]*copytruncate")
    problem("etc/logrotate.d/vex still copies and truncates")
  endif()
  foreach(unit "vex.service" "'vex@\\*.service'")
    if(NOT logrotate MATCHES "--signal=HUP ${unit}")
      problem("etc/logrotate.d/vex does not send SIGHUP to ${unit}")
    endif()
  endforeach()
endif()
# Debian's helpers, not systemctl, start and stop the units.
foreach(script postinst prerm)
  if(EXISTS "${controlDir}/${script}")
    file(READ "${controlDir}/${script}" text)
    if(NOT text MATCHES "deb-systemd-invoke [a-z-]+ vex.service 'vex@\\*.service'")
      problem("${script} does not act on both units through deb-systemd-invoke")
    endif()
  endif()
endforeach()

# The packaged (stripped) programs still run: the bot refuses to start
# without Vex.cfg, the sandbox refuses a non-loopback address; neither
# touches the network.
set(runDir "${SCRATCH_DIR}/run")
file(MAKE_DIRECTORY "${runDir}")
execute_process(COMMAND "${root}/usr/bin/vex" WORKING_DIRECTORY "${runDir}"
                RESULT_VARIABLE status ERROR_VARIABLE errors
                OUTPUT_VARIABLE output TIMEOUT 30)
if(NOT status EQUAL 1 OR NOT errors MATCHES "^Vex.cfg: cannot open: ")
  problem("packaged vex without Vex.cfg: status ${status}, \"${errors}\"")
endif()
execute_process(COMMAND "${root}/usr/bin/vex-sandbox" --listen 192.0.2.1
                        --no-console
                RESULT_VARIABLE status ERROR_VARIABLE errors
                OUTPUT_VARIABLE output TIMEOUT 30)
if(NOT status EQUAL 2)
  problem("packaged vex-sandbox --listen 192.0.2.1: status ${status}, "
          "\"${errors}\"")
endif()

# --- lintian -------------------------------------------------------------------
# Its errors and warnings fail the test; the informational tags are shown.
find_program(LINTIAN lintian)
if(LINTIAN)
  execute_process(COMMAND "${LINTIAN}" --info "${deb}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE lintianOutput
                  ERROR_VARIABLE lintianErrors)
  message("lintian ${debName} (exit status ${status}):\n${lintianOutput}")
  string(REPLACE "\n" ";" lines "${lintianOutput}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[EW]: ")
      problem("lintian: ${line}")
    endif()
  endforeach()
  # Status 2 is lintian's own failure (or errors, counted above).
  if(NOT status EQUAL 0 AND NOT problems MATCHES "lintian: E: ")
    problem("lintian failed (${status}): ${lintianErrors}")
  endif()
endif()

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "${debName} is not right (kept in ${SCRATCH_DIR}):\n"
                      "${problems}")
endif()
file(REMOVE_RECURSE "${SCRATCH_DIR}")
list(LENGTH found_files fileCount)
message("${debName}: control fields, ${fileCount} files, maintainer scripts "
        "and programs as expected")
if(LINTIAN)
  message("${debName}: no lintian error or warning")
else()
  message("PackageContentsTest skipped: lintian is not installed, so the "
          "package was not checked with it (apt-get install lintian)")
endif()
