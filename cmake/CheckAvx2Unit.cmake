# Compiles the engine's AVX2 unit unoptimised, where the compiler keeps every inline
# function the unit uses as a function of its own, and fails if one that is not built
# for the AVX2 operations alone (a template instantiated on Avx2Ops) holds an AVX
# instruction: the linker may keep that copy for all the units, and code built without
# AVX2 would then run it on a machine that lacks it.
# cmake -DCXX=<compiler> -DOBJDUMP=<objdump> -DSOURCE_DIR=<project> -DOUT=<object> -P CheckAvx2Unit.cmake
cmake_minimum_required (VERSION 3.22)
execute_process (
    COMMAND ${CXX} -std=c++20 -O0 -mavx2 -ffp-contract=off -I${SOURCE_DIR} -c ${SOURCE_DIR}/engine/runs/Avx2Runs.cpp -o ${OUT}
    RESULT_VARIABLE built ERROR_VARIABLE errors)
if (NOT built EQUAL 0)
    message (FATAL_ERROR "the AVX2 unit did not build unoptimised:\n${errors}")
endif()

execute_process (COMMAND ${OBJDUMP} -d -C --no-show-raw-insn ${OUT} OUTPUT_VARIABLE listing RESULT_VARIABLE read)
if (NOT read EQUAL 0)
    message (FATAL_ERROR "${OBJDUMP} could not read ${OUT}")
endif()

string (REPLACE ";" "," listing "${listing}")
string (REGEX REPLACE "\n" ";" lines "${listing}")
set (function "")
set (shared 0)
set (faults)
foreach (line IN LISTS lines)
    if (line MATCHES "^[0-9a-f]+ <(.*)>:$")
        set (function "${CMAKE_MATCH_1}")
        math (EXPR shared "${shared} + 1")
    elseif (NOT function MATCHES "Avx2Ops" AND line MATCHES "^ +[0-9a-f]+:\t(v[a-z0-9]+)")
        list (APPEND faults "${function}: ${CMAKE_MATCH_1}")
    endif()
endforeach()

if (shared EQUAL 0)
    message (FATAL_ERROR "no function found in ${OUT}")
endif()
if (faults)
    list (REMOVE_DUPLICATES faults)
    list (JOIN faults "\n  " listed)
    message (FATAL_ERROR "functions the AVX2 unit shares with the others hold AVX instructions:\n  ${listed}")
endif()
message (STATUS "${shared} functions read; none shared holds an AVX instruction")
