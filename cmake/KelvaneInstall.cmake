# Installation and the Debian package: `cmake --install build` (or `make package`, a .deb made by CPack).
#   bin/        kelvane, kelvane-cli, vexa-sim
#   lib/        libVexaLink32W.so, the driver library (found from bin/ through the relative path the programs
#               are built with, so an installation unpacked under another root works too)
#   include/    vexalink.h and its routines, for programs of one's own written against the driver
#   share/kelvane/             Mvar.VXA, plants/ (example plant files for vexa-sim and sim devices)
#   share/doc/kelvane/         README, docs/*.md, the help manual (manual/)
#   share/man/man1/            kelvane.1, kelvane-cli.1, vexa-sim.1 (generated from the built programs' --help)
#   share/applications/, share/icons/hicolor/scalable/apps/   the desktop entry and its icon
# Only what the configured components built is installed.

set(kelvane_data_dir ${CMAKE_INSTALL_DATADIR}/kelvane)
set(kelvane_doc_dir ${CMAKE_INSTALL_DOCDIR})

if(TARGET kelvane)
  install(TARGETS kelvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/resources/kelvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/kelvane.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/help/ DESTINATION ${kelvane_doc_dir}/manual)
endif()
if(TARGET kelvane-cli)
  install(TARGETS kelvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET vexa-sim)
  install(TARGETS vexa-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/sim/plants/ DESTINATION ${kelvane_data_dir}/plants FILES_MATCHING
          PATTERN "*.json")
endif()
if(TARGET VexaLink32W)
  install(TARGETS VexaLink32W LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/driver/include/vexalink.h ${CMAKE_SOURCE_DIR}/driver/include/vexalink_routines.h
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()
if(TARGET kelvane OR TARGET kelvane-cli)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/Mvar.VXA DESTINATION ${kelvane_data_dir})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${kelvane_doc_dir})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${kelvane_doc_dir} FILES_MATCHING PATTERN "*.md"
        PATTERN man EXCLUDE)

# Man pages: hand-written templates, filled with the built program's own --help.
set(man_pages)
function(kelvane_man_page program)
  cmake_parse_arguments(ARG "PER_COMMAND;WRITTEN" "" "" ${ARGN})
  set(template ${CMAKE_SOURCE_DIR}/docs/man/${program}.1.in)
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
  if(ARG_WRITTEN)
    set(run -DPROGRAM=${CMAKE_COMMAND} -DNO_HELP=ON)
    set(depends)
  else()
    set(run -DPROGRAM=$<TARGET_FILE:${program}>)
    set(depends ${program})
  endif()
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} ${run} -DTEMPLATE=${template} -DOUTPUT=${page} -DVERSION=${PROJECT_VERSION}
            -DPER_COMMAND=${ARG_PER_COMMAND} -P ${CMAKE_SOURCE_DIR}/cmake/HelpToMan.cmake
    DEPENDS ${template} ${CMAKE_SOURCE_DIR}/cmake/HelpToMan.cmake ${depends}
    COMMENT "Man page ${program}.1" VERBATIM)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(man_pages ${man_pages} ${page} PARENT_SCOPE)
endfunction()
# Sanitizer and fuzzer builds are for testing, not installing: their programs are not run to make pages.
if(NOT KELVANE_SANITIZE AND NOT KELVANE_FUZZ)
  if(TARGET kelvane)
    kelvane_man_page(kelvane WRITTEN)  # a window program without --help: its page is all written
  endif()
  if(TARGET kelvane-cli)
    kelvane_man_page(kelvane-cli PER_COMMAND)
  endif()
  if(TARGET vexa-sim)
    kelvane_man_page(vexa-sim)
  endif()
  add_custom_target(man_pages ALL DEPENDS ${man_pages})
endif()

# The Debian package. Its dependencies are read from the libraries the installed programs link
# (dpkg-shlibdeps), so they follow what the build really uses.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VENDOR "Kelvane")
set(CPACK_PACKAGE_CONTACT "Kelvane maintainers <kelvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set-up and tuning of the servo motors of a VEXA1 motion controller")
set(CPACK_PACKAGE_DESCRIPTION
    "Kelvane leads a technician through the set-up and tuning of each servo motor of a VEXA1 motion controller: "
    "a wizard per motor, commissioning tests with plots, interactive and automatic position loop tuning, filters, "
    "current protection and homing. The package holds the desktop program, kelvane-cli (the same steps without a "
    "display), the VexaLink32W driver library with its header, and vexa-sim, a simulated controller.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
