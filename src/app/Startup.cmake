# Start-up pieces of the desktop program that need no widgets: the command line, the string
# overrides file beside the program, the help file and the model of the communication parameters.
add_library(orvento_app_startup STATIC
    CommandLine.cpp
    CommParams.cpp
    HelpFile.cpp
    StringOverrides.cpp
)
target_include_directories(orvento_app_startup PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(orvento_app_startup PUBLIC orvento_core orvento_link orvento_settings)
orvento_warnings(orvento_app_startup)
