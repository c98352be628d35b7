orvento_test(orvento_progress_tests
    ConnectProgressDlgTest.cpp
    GaugePlacementTest.cpp
)
target_link_libraries(orvento_progress_tests PRIVATE orvento_app_progress)
