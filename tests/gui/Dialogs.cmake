orvento_qt_test(orvento_gui_dialog_tests
    AboutAndSplashTest.cpp
    ChildFrameTest.cpp
    CommParamDlgTest.cpp
    LmuSelectionDlgTest.cpp
    PasswordDlgTest.cpp
    SerialDevicesTest.cpp
    VersionPictureTest.cpp
)
target_link_libraries(orvento_gui_dialog_tests PRIVATE orvento_gui_dialogs)
