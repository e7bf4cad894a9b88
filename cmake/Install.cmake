# Installing the program (cmake --install, DESTDIR honoured) and its Debian package (cpack -G DEB):
#   bin/pedhost
#   lib/ped03400/        the host libraries and Pkg_Ped03400, found through the run path and the
#                        package search (the folder lib_rtl.so was loaded from)
#   share/ped03400/      report definitions, help pages, schema and routines
#   share/applications/, share/icons/hicolor/, share/man/man1/
# Everything is found relative to the program, so an install can be moved as a whole.
set(PED_INSTALL_LIBDIR lib/ped03400)
set(PED_INSTALL_DATADIR share/ped03400)

# The build folder gets the same layout for the data, a link to the source tree's folder, so the
# program run from build/bin finds it as an installed one does and edits show at once.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/share)
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/data ${CMAKE_BINARY_DIR}/${PED_INSTALL_DATADIR} RESULT linked SYMBOLIC)
if(NOT linked EQUAL 0)
    message(FATAL_ERROR "The data folder link ${CMAKE_BINARY_DIR}/${PED_INSTALL_DATADIR} could not be made: ${linked}")
endif()

# The libraries pedhost links and the packages it loads at run time.
set(PED_INSTALLED_LIBRARIES
    _rtl _classes _vcl _vclpaint _vclqt _report _db
    _orv _qr _frm _lib _ger
    pedhost_datamodule Pkg_Ped03400)
set_target_properties(pedhost PROPERTIES INSTALL_RPATH "$ORIGIN/../${PED_INSTALL_LIBDIR}")
install(TARGETS pedhost RUNTIME DESTINATION bin)
install(TARGETS ${PED_INSTALLED_LIBRARIES} LIBRARY DESTINATION ${PED_INSTALL_LIBDIR} NAMELINK_SKIP)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/reports ${PROJECT_SOURCE_DIR}/data/help
        DESTINATION ${PED_INSTALL_DATADIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/schema.sql ${PROJECT_SOURCE_DIR}/data/firebird-routines.sql
        DESTINATION ${PED_INSTALL_DATADIR})

set(PED_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
install(FILES ${PED_PACKAGING_DIR}/ped03400.desktop DESTINATION share/applications)
foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${PED_PACKAGING_DIR}/icons/ped03400-${size}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ped03400.png)
endforeach()
install(FILES ${PED_PACKAGING_DIR}/icons/ped03400.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${PED_PACKAGING_DIR}/pedhost.1 DESTINATION share/man/man1)

# Installing and packaging take what is built, as cmake --install always does: cpack would
# otherwise build every target first, the tests and benchmarks too. Build pedhost, then cpack.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The Debian package. Its dependencies are what dpkg-shlibdeps finds in the linked libraries, plus
# what is loaded at run time: the embedded Firebird engine, Qt's database drivers and translations.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ped03400)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_CONTACT "Equipe de Pedidos <pedidos@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Pedido Parcialmente Atendido: relatório do módulo de pedidos")
set(CPACK_PACKAGE_DESCRIPTION
    "O programa pedhost com o diálogo do relatório de pedidos parcialmente atendidos (por filial,\nperíodo e clientes), a pré-visualização, a impressão e a gravação em PDF, CSV, HTML e XLSX,\nsobre um banco de dados Firebird (embutido ou num servidor) ou SQLite.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core, libqt6sql6-ibase, libqt6sql6-sqlite, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
include(CPack)
