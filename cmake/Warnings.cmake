# Our own code builds with warnings as errors; third-party headers come in as system headers.
# The fuzz build (another compiler, for finding crashes) reports warnings without stopping.
option(ORVENTO_WERROR "Treat warnings as errors" ON)
function(orvento_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
        -Wcast-align -Woverloaded-virtual -Wconversion -Wsign-conversion
        -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
    # GCC 12 at -O2/-O3 reports bounds it cannot prove inside libstdc++'s own string and vector
    # code (std::string operator+, vector comparison) as -Wrestrict / -Wstringop-overread: false
    # positives that would stop every Release build.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-restrict -Wno-stringop-overread)
    endif()
    if(ORVENTO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
