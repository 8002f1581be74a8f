# What `make install` (cmake --install) puts where, under CMAKE_INSTALL_PREFIX and DESTDIR:
# the programs in bin, the man pages in share/man, the demo's sources in share/vantaro (where
# `vantdb demo` finds them, beside its bin directory), the READMEs in share/doc/vantaro.
# `make deb` packages exactly this tree.
include(GNUInstallDirs)

install(TARGETS ${VANTARO_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES man/vantaro.1 man/vantset.1 man/vantdb.1 man/vantres.1 man/tulmeso.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES man/vantaro-files.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(DIRECTORY resources demo DESTINATION ${CMAKE_INSTALL_DATADIR}/vantaro)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES tools/vantres/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME vantres.md)
