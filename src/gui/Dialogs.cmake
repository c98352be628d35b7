# The program's small windows: communication parameters, password, About, splash, LMU selection
# and the empty child window of the New command.
add_library(orvento_gui_dialogs STATIC
    CAboutDlg.cpp
    CChildFrame.cpp
    CCommParamDlg.cpp
    CPasswordDlg.cpp
    CSplashWnd.cpp
    LmuSelectionDlg.cpp
    SerialDevices.cpp
    VersionPicture.cpp
    WindowPlacement.cpp
)
target_include_directories(orvento_gui_dialogs PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(orvento_gui_dialogs PUBLIC
    Qt6::Widgets Qt6::Svg Qt6::SerialPort orvento_app_startup orvento_settings orvento_link)
orvento_warnings(orvento_gui_dialogs)
