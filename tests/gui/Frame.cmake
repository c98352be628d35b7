orvento_qt_test(orvento_main_window_tests MainWindowTest.cpp TerminationSignalsTest.cpp
    WindowPlacementTest.cpp)
target_link_libraries(orvento_main_window_tests PRIVATE orvento_gui orvento_test_processes)

# The windows on a laptop screen of 1366 x 768 at scale 1 and at scale 2.
add_executable(orvento_small_screen_tests SmallScreenTest.cpp)
target_link_libraries(orvento_small_screen_tests PRIVATE orvento_qt_test_main orvento_gui)
orvento_warnings(orvento_small_screen_tests)
foreach(scale 1 2)
    gtest_discover_tests(orvento_small_screen_tests TEST_PREFIX "scale${scale}." DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 120 ENVIRONMENT
            "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/laptop-screen.json;QT_SCALE_FACTOR=${scale};LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
endforeach()
