# The HTML manual beside the program. The program opens the manual from the folder of its own
# executable, so the build copies it there and the install puts it beside the installed program.
# Functions are global in CMake: orvento_copy_help() is usable in every directory added after this
# one.
set(ORVENTO_HELP_FILE "${CMAKE_CURRENT_LIST_DIR}/help/orvento-help.html"
    CACHE INTERNAL "The HTML manual copied beside the programs that show it")

# Copies the manual next to target's executable after each build of target, only when it differs.
# The target relinks when the manual changes, so an edited manual is copied on the next build.
function(orvento_copy_help target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different
            "${ORVENTO_HELP_FILE}" "$<TARGET_FILE_DIR:${target}>/orvento-help.html"
        VERBATIM)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${ORVENTO_HELP_FILE}")
endfunction()
