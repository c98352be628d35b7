orvento_qt_test(orvento_gui_progress_tests
    ConnectingDialogTest.cpp
    QtBusyCursorTest.cpp
    QtPromptTest.cpp
    StatusBarTest.cpp
)
target_link_libraries(orvento_gui_progress_tests PRIVATE orvento_gui_progress)
