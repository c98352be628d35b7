# Status bar and its gauges, the Connecting dialog and the message boxes.
add_library(orvento_gui_progress STATIC
    CProgressBar.cpp
    ConnectingDialog.cpp
    MMStatusBar.cpp
    QtBusyCursor.cpp
    QtPrompt.cpp
)
target_include_directories(orvento_gui_progress PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(orvento_gui_progress PUBLIC Qt6::Widgets orvento_app_progress orvento_platform)
orvento_warnings(orvento_gui_progress)
