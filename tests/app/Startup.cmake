orvento_test(orvento_startup_tests
    CommandLineTest.cpp
    CommParamsTest.cpp
    HelpFileTest.cpp
    StringOverridesTest.cpp
)
target_link_libraries(orvento_startup_tests PRIVATE orvento_app_startup)
