# Installs the build into a fresh prefix as a user would and checks what lands there: the program
# on the PATH, its manual page (which must render without a warning and name every script
# command), and the demo host and the example script when the tree holds them.
#   cmake -DBUILD=dir -DPREFIX=dir -DSOURCE=dir -DDEMO_HOST=0|1 -P check_install.cmake
cmake_minimum_required(VERSION 3.25)

function(fail message)
    message(FATAL_ERROR "install check: ${message}")
endfunction()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    fail("cmake --install failed: ${out}${err}")
endif()

set(expected bin/zirt share/man/man1/zirt.1)
if(DEMO_HOST)
    list(APPEND expected share/zirt/zirt-demo-host)
endif()
if(EXISTS "${SOURCE}/examples/demo.zrt")
    list(APPEND expected share/zirt/demo.zrt)
endif()
foreach(path IN LISTS expected)
    if(NOT EXISTS "${PREFIX}/${path}" OR IS_DIRECTORY "${PREFIX}/${path}")
        fail("${path} is missing from the prefix")
    endif()
endforeach()
foreach(program bin/zirt share/zirt/zirt-demo-host)
    if(EXISTS "${PREFIX}/${program}")
        file(READ "${PREFIX}/${program}" head LIMIT 4 HEX)
        if(NOT head STREQUAL "7f454c46")
            fail("${program} is not a program")
        endif()
    endif()
endforeach()

# The installed program answers as the built one does and points at its manual.
set(ENV{XDG_CONFIG_HOME} "${PREFIX}/config")
execute_process(COMMAND "${PREFIX}/bin/zirt" --help
                RESULT_VARIABLE status OUTPUT_VARIABLE help ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT help MATCHES "zirt\\(1\\)")
    fail("zirt --help (status ${status}) does not name zirt(1):\n${help}${err}")
endif()

# groff's warnings all on (-ww), its output thrown away (-z): a clean page says nothing.
find_program(GROFF groff)
if(NOT GROFF)
    fail("groff is needed to check the manual page (scripts/install-deps.sh installs it)")
endif()
set(page "${PREFIX}/share/man/man1/zirt.1")
execute_process(COMMAND "${GROFF}" -man -Tutf8 -ww -z "${page}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    fail("the manual page does not render cleanly:\n${warnings}")
endif()

# Every keyword of the command table is described as a command (".BI word" or ".B word").
file(READ "${SOURCE}/src/script/commands.cpp" table)
string(REGEX MATCHALL "\\{\"[a-z]+\", [a-z_]+\\}" entries "${table}")
if(entries STREQUAL "")
    fail("no command table found in src/script/commands.cpp")
endif()
file(READ "${page}" manual)
foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^\\{\"([a-z]+)\".*" "\\1" keyword "${entry}")
    if(NOT manual MATCHES "\n\\.BI? ${keyword}[ \n]")
        fail("the manual page does not describe the command ${keyword}")
    endif()
endforeach()
