# Runs inside `cmake --install` (and so inside cpack): the files whose content depends on where
# they are installed, or that Debian wants compressed. The caller sets TRESSEL_SOURCE_DIR,
# TRESSEL_STAGE_DIR, TRESSEL_CHANGELOG, TRESSEL_BINDIR, TRESSEL_MANDIR and TRESSEL_DOC_DIR.
file(REMOVE_RECURSE "${TRESSEL_STAGE_DIR}")
file(MAKE_DIRECTORY "${TRESSEL_STAGE_DIR}/man" "${TRESSEL_STAGE_DIR}/unit" "${TRESSEL_STAGE_DIR}/doc")

function(gzip_to source target)
  execute_process(COMMAND gzip -9nc "${source}" OUTPUT_FILE "${target}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

foreach(page tressel-sensor tressel-tag tressel-bus tressel-history)
  gzip_to("${TRESSEL_SOURCE_DIR}/man/${page}.1" "${TRESSEL_STAGE_DIR}/man/${page}.1.gz")
endforeach()
file(GLOB pages "${TRESSEL_STAGE_DIR}/man/*.1.gz")
file(INSTALL ${pages} DESTINATION "${CMAKE_INSTALL_PREFIX}/${TRESSEL_MANDIR}/man1"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

gzip_to("${TRESSEL_CHANGELOG}" "${TRESSEL_STAGE_DIR}/doc/changelog.Debian.gz")
file(INSTALL "${TRESSEL_STAGE_DIR}/doc/changelog.Debian.gz"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${TRESSEL_DOC_DIR}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The service, installed but not enabled: in /lib/systemd/system for the package (Debian's place
# for units), else in lib/systemd/system under the prefix, which systemd reads for /usr/local.
set(TRESSEL_INSTALLED_PROGRAM "${CMAKE_INSTALL_PREFIX}/${TRESSEL_BINDIR}/tressel-sensor")
configure_file("${TRESSEL_SOURCE_DIR}/tressel-sensor.service.in"
               "${TRESSEL_STAGE_DIR}/unit/tressel-sensor.service" @ONLY)
set(unit_dir "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(unit_dir "/lib/systemd/system")
endif()
file(INSTALL "${TRESSEL_STAGE_DIR}/unit/tressel-sensor.service"
     DESTINATION "${unit_dir}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
