# The main frame's logic: commands and their rules, the menu model, link-event reactions.
add_library(orvento_app STATIC
    Commands.cpp
    ConnectionFailure.cpp
    MainFrame.cpp
    MenuModel.cpp
)
target_include_directories(orvento_app PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(orvento_app PUBLIC orvento_link orvento_records orvento_settings)
orvento_warnings(orvento_app)
