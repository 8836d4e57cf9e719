# Installation and the Debian package. Each edition gets a program folder of
# its own under lib/stmtlink/EDITION/ (the program with ZeimarkDef.ini,
# SUPPORT.INF, its icon and version block beside it), reached from bin/ by a
# symbolic link: the programs resolve their folder through the link.
set(STMTLINK_PROGRAM_ROOT lib/stmtlink)

foreach(edition birch cedar maple)
  set(folder ${STMTLINK_PROGRAM_ROOT}/${edition})
  install(TARGETS stmtlink-${edition} RUNTIME DESTINATION ${folder})
  install(FILES ${CMAKE_SOURCE_DIR}/examples/ZeimarkDef.ini ${CMAKE_SOURCE_DIR}/examples/SUPPORT.INF
                ${CMAKE_BINARY_DIR}/bin/stmtlink-${edition}.ico
                ${CMAKE_BINARY_DIR}/bin/stmtlink-${edition}.version
          DESTINATION ${folder})
  # The window front end is looked up beside the program's real path.
  if(TARGET stmtlink-gui)
    install(TARGETS stmtlink-gui LIBRARY DESTINATION ${folder})
    install(FILES ${CMAKE_SOURCE_DIR}/res/fonts/fonts.conf DESTINATION ${folder}/fonts)
  endif()
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(MAKE_DIRECTORY \"\${bin}\")
    file(REMOVE \"\${bin}/stmtlink-${edition}\")
    file(CREATE_LINK ../${folder}/stmtlink-${edition} \"\${bin}/stmtlink-${edition}\" SYMBOLIC)
    message(STATUS \"Installing: \${bin}/stmtlink-${edition} -> ../${folder}/stmtlink-${edition}\")")

  set(PROGRAM stmtlink-${edition})
  set(EDITION ${edition})
  string(SUBSTRING ${edition} 0 1 initial)
  string(TOUPPER ${initial} initial)
  string(SUBSTRING ${edition} 1 -1 rest)
  set(TITLE ${initial}${rest})
  set(VERSION ${PROJECT_VERSION})
  configure_file(${CMAKE_SOURCE_DIR}/docs/man/stmtlink-edition.1.in
                 ${CMAKE_BINARY_DIR}/man/stmtlink-${edition}.1 @ONLY)
endforeach()

install(TARGETS ledgora-launch RUNTIME DESTINATION bin)
if(TARGET stmtlink-view)
  install(TARGETS stmtlink-view RUNTIME DESTINATION bin)
endif()

install(FILES ${CMAKE_BINARY_DIR}/man/stmtlink-birch.1 ${CMAKE_BINARY_DIR}/man/stmtlink-cedar.1
              ${CMAKE_BINARY_DIR}/man/stmtlink-maple.1 ${CMAKE_SOURCE_DIR}/docs/man/ledgora-launch.1
        DESTINATION share/man/man1)
if(TARGET stmtlink-view)
  install(FILES ${CMAKE_SOURCE_DIR}/docs/man/stmtlink-view.1 DESTINATION share/man/man1)
endif()
# The document schema, for importers.
install(FILES ${CMAKE_SOURCE_DIR}/docs/schema/stmtlink-report.xsd DESTINATION share/stmtlink)
# The sample company, to try the programs on.
install(FILES ${CMAKE_BINARY_DIR}/bin/ledgora.db ${CMAKE_SOURCE_DIR}/examples/sample_company.sql
              ${CMAKE_SOURCE_DIR}/examples/sample_company_previous.sql
        DESTINATION share/stmtlink/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME stmtlink)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "financial statements from the accounting engine into one XML document")
set(CPACK_PACKAGE_DESCRIPTION
    "Three programs, one per edition of the accounting product, carry a company's \
financial statements into one CP932 XML document; ledgora-launch starts them \
as the accounting product does and runs every company of a database in one go.")
set(CPACK_PACKAGE_CONTACT "stmtlink developers <stmtlink@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_STRIP_FILES ON)
# The shared libraries (SQLite, and the window toolkit when it is built)
# come from dpkg-shlibdeps; the font the windows are laid out with is no
# library, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET stmtlink-gui)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
endif()
include(CPack)
