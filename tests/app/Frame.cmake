orvento_test(orvento_frame_tests
    CommandsTest.cpp
    MainFrameTest.cpp
)
target_link_libraries(orvento_frame_tests PRIVATE orvento_app)
# The settings tests' store that can be made to fail.
target_include_directories(orvento_frame_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/settings)
