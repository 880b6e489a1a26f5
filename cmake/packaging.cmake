# What an installation carries beside the two programs, and the Debian package made of it: the
# manual page of tessivane-cli (written from its --help at build time), the desktop entry, the
# AppStream metainfo, the README and the documents of doc/, the example, the copyright file and
# the changelog.
# scripts/package builds the package; included from the top CMakeLists.txt.

# packaging/changelog is written by hand; its newest entry must be this version, and it gives the
# release date and the maintainer, so neither is written twice.
file(READ ${PROJECT_SOURCE_DIR}/packaging/changelog changelog)
if(NOT changelog MATCHES "^tessivane \\(([^)]+)\\)")
    message(FATAL_ERROR "packaging/changelog does not start with a \"tessivane (VERSION)\" entry")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL TESSIVANE_VERSION)
    message(FATAL_ERROR "packaging/changelog: the newest entry is ${CMAKE_MATCH_1}, the program "
                        "is ${TESSIVANE_VERSION}; add an entry for ${TESSIVANE_VERSION}")
endif()
if(NOT changelog MATCHES "\n -- ([^\n]*[^ \n])  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    message(FATAL_ERROR "packaging/changelog: the newest entry has no \" -- NAME <MAIL>  DATE\" line")
endif()
set(TESSIVANE_MAINTAINER "${CMAKE_MATCH_1}")
set(day ${CMAKE_MATCH_2})
set(year ${CMAKE_MATCH_4})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_3} month)
if(month LESS 0)
    message(FATAL_ERROR "packaging/changelog: the newest entry's date has no month")
endif()
math(EXPR month "${month} + 1")
string(REGEX REPLACE "^([0-9])$" "0\\1" month "${month}")
string(REGEX REPLACE "^([0-9])$" "0\\1" day "${day}")
set(TESSIVANE_RELEASE_DATE "${year}-${month}-${day}")

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tessivane)
set(pack_dir ${PROJECT_BINARY_DIR}/packaging)
set(run_tool ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0)
find_program(GZIP gzip REQUIRED)
# A man page's NAME line and a Debian synopsis start in lower case.
string(SUBSTRING "${PROJECT_DESCRIPTION}" 0 1 first)
string(SUBSTRING "${PROJECT_DESCRIPTION}" 1 -1 rest)
string(TOLOWER "${first}" first)
set(summary "${first}${rest}")

add_custom_command(OUTPUT ${pack_dir}/tessivane-cli.1 ${pack_dir}/tessivane-cli.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pack_dir}
    COMMAND ${run_tool} $<TARGET_FILE:make_manpage> $<TARGET_FILE:tessivane-cli> ${summary}
            ${pack_dir}/tessivane-cli.1
    COMMAND ${GZIP} -9nkf ${pack_dir}/tessivane-cli.1
    DEPENDS make_manpage tessivane-cli
    COMMENT "Writing the manual page of tessivane-cli from its --help"
    VERBATIM)
add_custom_command(OUTPUT ${pack_dir}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${pack_dir}/changelog
    COMMAND ${GZIP} -9nf ${pack_dir}/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    VERBATIM)
add_custom_target(tessivane_docs ALL DEPENDS ${pack_dir}/tessivane-cli.1.gz ${pack_dir}/changelog.gz)

install(FILES ${pack_dir}/tessivane-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md packaging/copyright ${pack_dir}/changelog.gz DESTINATION ${doc_dir})
install(DIRECTORY doc/ DESTINATION ${doc_dir}/doc FILES_MATCHING PATTERN "*.md")
install(FILES examples/README.md examples/digits.pcx DESTINATION ${doc_dir}/examples)
if(TESSIVANE_GUI)
    configure_file(packaging/tessivane.1.in ${pack_dir}/tessivane.1 @ONLY)
    add_custom_command(OUTPUT ${pack_dir}/tessivane.1.gz
        COMMAND ${GZIP} -9nkf ${pack_dir}/tessivane.1
        DEPENDS ${pack_dir}/tessivane.1
        VERBATIM)
    add_custom_target(tessivane_gui_docs ALL DEPENDS ${pack_dir}/tessivane.1.gz)
    install(FILES ${pack_dir}/tessivane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    configure_file(resources/tessivane.metainfo.xml.in
        ${pack_dir}/io.github.tessivane.Tessivane.metainfo.xml @ONLY)
    install(FILES resources/io.github.tessivane.Tessivane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES resources/tessivane-mime.xml RENAME tessivane.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
    install(FILES ${pack_dir}/io.github.tessivane.Tessivane.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    # The window with the example strip, ready to Generate, as the guide photographs it.
    install(FILES ${PROJECT_BINARY_DIR}/resources/shots/step5.png RENAME main-window.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tessivane/screenshots)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessivane)
set(CPACK_PACKAGE_VERSION ${TESSIVANE_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tessivane developers")
set(CPACK_PACKAGE_CONTACT "${TESSIVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${summary}")
# Lines of at most 80 characters, as terminals show the description.
set(CPACK_PACKAGE_DESCRIPTION "\
Tessivane turns a strip picture of hand-drawn glyphs into a bitmap font in
Elecbyte's FNT format, the font format of the M.U.G.E.N. fighting-game engine
and its open-source re-implementations. Draw the letters side by side in a PCX
picture, separate neighbours by at least one column of one split colour, type
the symbols in the order they stand, pick the split colour and press Generate.

The package holds the desktop program, tessivane, and its command line,
tessivane-cli, which does the same work with the same code for scripts and
machines without a display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Stripped as dh_strip does: also without the compilers' .comment notes.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/strip_comments.cmake)
set(CPACK_OBJCOPY_EXECUTABLE ${CMAKE_OBJCOPY})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TESSIVANE_MAINTAINER}")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
