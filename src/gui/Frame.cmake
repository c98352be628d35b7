# The main window and the application object, and the program itself.
add_library(orvento_gui STATIC
    MainWindow.cpp
    MonitorSubWindow.cpp
    TarnCommApp.cpp
)
target_include_directories(orvento_gui PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(orvento_gui PUBLIC
    orvento_gui_dialogs orvento_gui_progress orvento_app orvento_app_startup orvento_remote
    orvento_platform orvento_resources Qt6::Widgets)
target_compile_definitions(orvento_gui PRIVATE ORVENTO_VERSION="${PROJECT_VERSION}")
orvento_warnings(orvento_gui)

add_executable(orvento main.cpp)
target_link_libraries(orvento PRIVATE orvento_gui)
orvento_warnings(orvento)
orvento_copy_help(orvento)
