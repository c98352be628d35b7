# The Connecting dialog's model and the status-bar gauge's placement.
add_library(orvento_app_progress STATIC
    ConnectProgressDlg.cpp
    GaugePlacement.cpp
)
target_include_directories(orvento_app_progress PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(orvento_app_progress PUBLIC orvento_link orvento_records)
orvento_warnings(orvento_app_progress)
