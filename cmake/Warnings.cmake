# Our own code builds with warnings as errors; third-party headers come in as system headers.
# The fuzz build (another compiler, for finding crashes) reports warnings without stopping.
option(ORVENTO_WERROR "Treat warnings as errors" ON)
function(orvento_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
        -Wcast-align -Woverloaded-virtual -Wconversion -Wsign-conversion
        -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
    if(ORVENTO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
