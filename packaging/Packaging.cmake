# The Debian packages CPack makes from the install rules: "dravina" (both programs, their data,
# desktop entries, icons, metadata and man pages) and "dravina-ecusim" (the stand-in ECU).
set(DRAVINA_PACKAGE_MAINTAINER "Dravina developers <dravina@ostrelprax.com>"
    CACHE STRING "The Maintainer field of the Debian packages")

# Each package's copyright and changelog, as Debian wants them in /usr/share/doc/PACKAGE.
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" date_parts "${DRAVINA_RELEASE_DATE}")
if(NOT date_parts)
    message(FATAL_ERROR "DRAVINA_RELEASE_DATE must be YYYY-MM-DD, not ${DRAVINA_RELEASE_DATE}")
endif()
execute_process(COMMAND date -u -R -d "${DRAVINA_RELEASE_DATE} 12:00:00 UTC"
                OUTPUT_VARIABLE RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
find_program(GZIP gzip REQUIRED)
set(changelogs "")
foreach(component dravina ecusim)
    set(PACKAGE dravina)
    if(component STREQUAL "ecusim")
        set(PACKAGE dravina-ecusim)
    endif()
    set(folder "${PROJECT_BINARY_DIR}/packaging/${PACKAGE}")
    configure_file("${PROJECT_SOURCE_DIR}/packaging/changelog.in" "${folder}/changelog" @ONLY)
    add_custom_command(OUTPUT "${folder}/changelog.gz"
                       COMMAND ${GZIP} -9nkf "${folder}/changelog"
                       DEPENDS "${folder}/changelog" VERBATIM)
    list(APPEND changelogs "${folder}/changelog.gz")
    install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" "${folder}/changelog.gz"
            DESTINATION share/doc/${PACKAGE} COMPONENT ${component})
endforeach()
add_custom_target(package_changelogs ALL DEPENDS ${changelogs})

# Bash completion, loaded by the program's name: one script serves all three.
foreach(program dravina fessolt)
    install(FILES "${PROJECT_SOURCE_DIR}/packaging/completion/dravina.bash"
            DESTINATION share/bash-completion/completions RENAME ${program} COMPONENT dravina)
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/packaging/completion/dravina.bash"
        DESTINATION share/bash-completion/completions RENAME ecusim COMPONENT ecusim)

# The README and the PostgreSQL set-up beside the copyright, compressed as Debian wants them.
set(docs "")
foreach(doc README.md docs/POSTGRESQL.md)
    get_filename_component(name "${doc}" NAME)
    set(copy "${PROJECT_BINARY_DIR}/packaging/dravina/${name}")
    set(out "${copy}.gz")
    add_custom_command(OUTPUT "${out}"
                       COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/${doc}" "${copy}"
                       COMMAND ${GZIP} -9nf "${copy}"
                       DEPENDS "${PROJECT_SOURCE_DIR}/${doc}" VERBATIM)
    list(APPEND docs "${out}")
endforeach()
add_custom_target(package_docs ALL DEPENDS ${docs})
install(FILES ${docs} DESTINATION share/doc/dravina COMPONENT dravina)

# Keeps ModemManager's probing off the common USB serial adapters (see the rule's comments).
install(FILES "${PROJECT_SOURCE_DIR}/packaging/udev/70-dravina-serial-adapters.rules"
        DESTINATION lib/udev/rules.d COMPONENT dravina)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dravina)
set(CPACK_PACKAGE_VENDOR "OSTREL PRAX")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL dravina ecusim)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DRAVINA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_DRAVINA_PACKAGE_NAME dravina)
# Qt loads these as plug-ins, which the library scan cannot see: the SVG icons and the
# production record's SQLite store; a PostgreSQL store is for lines that share one.
set(CPACK_DEBIAN_DRAVINA_PACKAGE_DEPENDS "libqt6svg6, libqt6sql6-sqlite")
# Debian's default desktop is GNOME on Wayland: the windows open there without XWayland. Qt's
# own texts (file dialogs, buttons) speak the message file's language with its translations.
set(CPACK_DEBIAN_DRAVINA_PACKAGE_RECOMMENDS
    "libqt6sql6-psql, qt6-wayland, qt6-translations-l10n")
set(CPACK_DEBIAN_DRAVINA_DESCRIPTION
    "workshop software for the engine control unit
Dravina, the console, identifies the engine control unit over a serial line,
shows the engine's live quantities from its data stream, records that stream
into data-logger files, reads and clears trouble codes, and reads and writes
the end-of-line data block; its commands do the same without a window.
Fessolt, the flash programmer, brings the unit's microcontroller up through
its serial boot mode and programs an S-record image into its flash.
Every operation that changes a unit leaves a production record.")

set(CPACK_DEBIAN_ECUSIM_PACKAGE_NAME dravina-ecusim)
set(CPACK_DEBIAN_ECUSIM_PACKAGE_SECTION electronics)
# Its console mode streams what a console device file describes, such as dravina's sample.
set(CPACK_DEBIAN_ECUSIM_PACKAGE_SUGGESTS dravina)
set(CPACK_DEBIAN_ECUSIM_DESCRIPTION
    "stand-in engine control unit for Dravina and Fessolt
ecusim serves the console's and the flash programmer's serial protocols on a
pseudo-terminal, with faults to inject, so that Dravina and Fessolt can be
tried, tested and measured without an engine control unit.")

include(CPack)
