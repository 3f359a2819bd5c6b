# The install step's part that depends on where the program is installed,
# run by `cmake --install` with the prefix it was given:
# - bin/norvale, a link to the program file beside its Licenses folder;
# - the desktop entry, which starts the program by its full path;
# - the desktop's MIME and application databases brought up to date, so that
#   file managers open .norvale files with the program at once (a staged
#   install, with DESTDIR set, leaves that to the package manager).
# Set before it runs: NORVALE_DATA_DIR (this folder), NORVALE_STAGE_DIR (a
# build folder), NORVALE_PROGRAM_DIR, NORVALE_BIN_DIR, NORVALE_DATA_INSTALL_DIR
# (install folders relative to the prefix).

set(prefix "${CMAKE_INSTALL_PREFIX}")
set(root "$ENV{DESTDIR}${prefix}")

file(MAKE_DIRECTORY "${root}/${NORVALE_BIN_DIR}")
file(RELATIVE_PATH target "${prefix}/${NORVALE_BIN_DIR}" "${prefix}/${NORVALE_PROGRAM_DIR}/norvale")
message(STATUS "Installing: ${root}/${NORVALE_BIN_DIR}/norvale -> ${target}")
file(CREATE_LINK "${target}" "${root}/${NORVALE_BIN_DIR}/norvale" SYMBOLIC)

set(NORVALE_PROGRAM "${prefix}/${NORVALE_BIN_DIR}/norvale")
configure_file("${NORVALE_DATA_DIR}/norvale.desktop.in" "${NORVALE_STAGE_DIR}/norvale.desktop" @ONLY)
file(INSTALL "${NORVALE_STAGE_DIR}/norvale.desktop" DESTINATION "${prefix}/${NORVALE_DATA_INSTALL_DIR}/applications")

if("$ENV{DESTDIR}" STREQUAL "")
  find_program(update_mime update-mime-database)
  find_program(update_desktop update-desktop-database)
  if(update_mime)
    execute_process(COMMAND "${update_mime}" "${prefix}/${NORVALE_DATA_INSTALL_DIR}/mime" COMMAND_ERROR_IS_FATAL ANY)
  endif()
  if(update_desktop)
    execute_process(COMMAND "${update_desktop}" -q "${prefix}/${NORVALE_DATA_INSTALL_DIR}/applications"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
endif()
