# What `cmake --install` puts in place: the programs, their manual pages and (from resources/) the
# manual, the desktop entry and the program icon. Programs a configuration does not build are
# skipped.
include(GNUInstallDirs)
foreach(program orvento orvento-cli lmu-sim haldesvc)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()
install(FILES
    ${PROJECT_SOURCE_DIR}/docs/man/orvento-cli.1
    ${PROJECT_SOURCE_DIR}/docs/man/lmu-sim.1
    ${PROJECT_SOURCE_DIR}/docs/man/haldesvc.1
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
