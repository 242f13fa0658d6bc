# Checks hypso_altitude.h as a firmware's compiler sees it:
#   names: beside hypso_tables.h it defines its include guard and its four functions and
#          nothing else (GCC, which keeps unused inline functions when asked);
#   calls: compiled for the device at -O0, -Os and -O2, as C and as C++, it needs nothing
#          but gHypso: no division or other runtime helper, no C library.
#   cmake -DCHECK=<names|calls> -DCC=... [-DCXX=...] [-DFLAGS="..."] -DNM=...
#         -DINCLUDES="<dir>;<dir>" -DWORK=<scratch dir> -P CheckAltitudeHeader.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/RunTool.cmake)

file(MAKE_DIRECTORY ${WORK})
list(TRANSFORM INCLUDES PREPEND "-I")
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
set(functions HypsoAltitudeCm HypsoRowAltitudeCm HypsoSelAtAltitudeCm HypsoTablesSelAtAltitudeCm)

if(CHECK STREQUAL "names")
    file(WRITE ${WORK}/tables.c "#include \"hypso_tables.h\"\n")
    file(WRITE ${WORK}/altitude.c "#include \"hypso_altitude.h\"\n")
    run_tool(before ${CC} ${INCLUDES} -std=c99 -E -dM ${WORK}/tables.c)
    run_tool(after ${CC} ${INCLUDES} -std=c99 -E -dM ${WORK}/altitude.c)
    string(REPLACE "\n" ";" before "${before}")
    string(REPLACE "\n" ";" after "${after}")
    list(TRANSFORM before STRIP)
    list(TRANSFORM after STRIP)
    list(REMOVE_ITEM after ${before} "")
    if(NOT after STREQUAL "#define HYPSO_ALTITUDE_H")
        message(FATAL_ERROR "hypso_altitude.h leaves these macros: ${after}")
    endif()
    run_tool(ignored ${CC} ${INCLUDES} -std=c99 -O0 -fkeep-inline-functions
        -fkeep-static-functions -c ${WORK}/altitude.c -o ${WORK}/altitude.o)
    run_tool(text ${NM} --defined-only ${WORK}/altitude.o)
    string(REGEX MATCHALL "[0-9a-fA-F]* *[A-Za-z] [^\n]+" found "${text}")
    list(TRANSFORM found REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "")
    list(SORT found)
    if(NOT found STREQUAL "${functions}")
        message(FATAL_ERROR "hypso_altitude.h names '${found}', not '${functions}'")
    endif()
    message(STATUS "hypso_altitude.h adds HYPSO_ALTITUDE_H and ${functions}")

elseif(CHECK STREQUAL "calls")
    # A call of each, so that every one is compiled in.
    file(WRITE ${WORK}/probe.c [[
#include "hypso_altitude.h"
int ProbeRow(const int* row, int pressurePa) { return HypsoRowAltitudeCm(row, pressurePa); }
int ProbeSel(int sel, int pressurePa) { return HypsoAltitudeCm(sel, pressurePa); }
int ProbeChoice(int pressurePa, int altitudeCm) {
    return HypsoSelAtAltitudeCm(pressurePa, altitudeCm) +
           HypsoTablesSelAtAltitudeCm(gHypso, pressurePa + 1, altitudeCm);
}
]])
    configure_file(${WORK}/probe.c ${WORK}/probe.cpp COPYONLY)
    foreach(opt O0 Os O2)
        foreach(compiler CC CXX)
            set(source ${WORK}/probe.c)
            if(compiler STREQUAL "CXX")
                set(source ${WORK}/probe.cpp)
            endif()
            set(object ${WORK}/probe-${opt}-${compiler}.o)
            run_tool(ignored ${${compiler}} ${flags} ${INCLUDES} -${opt} -c ${source} -o ${object})
            run_tool(text ${NM} -u ${object})
            string(STRIP "${text}" text)
            if(NOT text MATCHES "^U gHypso$")
                message(FATAL_ERROR "${source} at -${opt} needs more than gHypso:\n${text}")
            endif()
        endforeach()
    endforeach()
    message(STATUS "hypso_altitude.h at -O0, -Os and -O2, C and C++: needs only gHypso")

else()
    message(FATAL_ERROR "unknown CHECK '${CHECK}'")
endif()
