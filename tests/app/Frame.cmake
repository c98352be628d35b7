orvento_test(orvento_frame_tests
    CommandsTest.cpp
    MainFrameTest.cpp
)
target_link_libraries(orvento_frame_tests PRIVATE orvento_app)
