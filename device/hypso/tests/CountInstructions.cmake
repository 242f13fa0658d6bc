# Runs the cost program under the emulator one instruction a step and prints the thumb
# instructions each call of its Cost functions executed (call return included, the call
# instruction not), and their code bytes; fails when a look-up in the grid takes more
# than MAX_LOOKUP instructions.
#   cmake -DEMULATOR=<prog|opt|...> -DPROGRAM=<elf> -DNM=<nm> -DWORK=<dir> -DMAX_LOOKUP=40
#         -P CountInstructions.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(MAKE_DIRECTORY ${WORK})
set(trace ${WORK}/trace.log)
file(REMOVE ${trace})
execute_process(COMMAND ${emulator} -singlestep -d exec,nochain -D ${trace} ${PROGRAM}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} under ${emulator} failed (${rc}): ${out}${err}")
endif()
string(REGEX MATCH "grid:([^\n]*)" ignored "${out}")
string(STRIP "${CMAKE_MATCH_1}" grid)
string(REGEX MATCH "ends:([^\n]*)" ignored "${out}")
string(STRIP "${CMAKE_MATCH_1}" ends)
string(REPLACE " " ";" grid "${grid}")
string(REPLACE " " ";" ends "${ends}")

# Addresses as nm prints them, eight hex digits: as strings they order as numbers.
execute_process(COMMAND ${NM} -S ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
set(functions CostEntryCm CostRowAltitudeCm CostSelAtAltitudeCm)
foreach(name IN LISTS functions ITEMS main)
    if(NOT symbols MATCHES "(^|\n)([0-9a-f]+) ([0-9a-f]+) [Tt] ${name}\n")
        message(FATAL_ERROR "no ${name} in ${PROGRAM}")
    endif()
    set(start_${name} ${CMAKE_MATCH_2})
    math(EXPR bytes_${name} "0x${CMAKE_MATCH_3}")
    math(EXPR end "0x${CMAKE_MATCH_2} + 0x${CMAKE_MATCH_3}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${end}" 2 -1 end)
    string(LENGTH "${end}" length)
    while(length LESS 8)
        string(PREPEND end 0)
        math(EXPR length "${length} + 1")
    endwhile()
    set(end_${name} ${end})
endforeach()

# From a Cost function's first instruction until main's next one is one call.
file(STRINGS ${trace} lines REGEX "^Trace")
set(inside "")
foreach(name IN LISTS functions)
    set(calls_${name} "")
endforeach()
foreach(line IN LISTS lines)
    if(NOT line MATCHES "\\[[0-9a-f]+/([0-9a-f]+)/")
        continue()
    endif()
    set(pc ${CMAKE_MATCH_1})
    if(inside)
        if(NOT pc STRLESS start_main AND pc STRLESS end_main)
            list(APPEND calls_${inside} ${count})
            set(inside "")
        else()
            math(EXPR count "${count} + 1")
        endif()
        continue()
    endif()
    foreach(name IN LISTS functions)
        if(pc STREQUAL start_${name})
            set(inside ${name})
            set(count 1)
        endif()
    endforeach()
endforeach()

# "Pa:count" for each pressure and its call, and the largest count.
function(pair_calls pressures counts out_report out_worst)
    set(report "")
    set(worst 0)
    foreach(pa n IN ZIP_LISTS pressures counts)
        string(APPEND report " ${pa}:${n}")
        if(n GREATER worst)
            set(worst ${n})
        endif()
    endforeach()
    set(${out_report} "${report}" PARENT_SCOPE)
    set(${out_worst} ${worst} PARENT_SCOPE)
endfunction()

list(LENGTH grid grid_calls)
list(LENGTH ends ends_calls)
list(LENGTH calls_CostEntryCm floor_calls)
list(LENGTH calls_CostRowAltitudeCm lookup_calls)
math(EXPR expected_lookups "${grid_calls} + ${ends_calls}")
if(grid_calls EQUAL 0 OR NOT floor_calls EQUAL grid_calls OR
   NOT lookup_calls EQUAL expected_lookups)
    message(FATAL_ERROR "counted ${floor_calls} floor calls and ${lookup_calls} look-ups, "
                        "not ${grid_calls} and ${expected_lookups}; the program printed:\n${out}")
endif()
list(SUBLIST calls_CostRowAltitudeCm 0 ${grid_calls} in_grid)
list(SUBLIST calls_CostRowAltitudeCm ${grid_calls} -1 at_ends)
pair_calls("${grid}" "${in_grid}" report worst)
pair_calls("${ends}" "${at_ends}" report_ends ignored)
list(GET calls_CostEntryCm 0 floor)
math(EXPR tenths "(${worst} * 10 + ${floor} / 2) / ${floor}")
math(EXPR whole "${tenths} / 10")
math(EXPR tenth "${tenths} % 10")
message(STATUS "thumb instructions per call (Pa:count), call return included:\n"
    "  HypsoRowAltitudeCm in the grid's first 73 segments:${report}\n"
    "  HypsoRowAltitudeCm in the last one and off the grid:${report_ends}\n"
    "  floor, the bare entry read: ${floor}; look-up ${worst}, x${whole}.${tenth} of it\n"
    "  HypsoSelAtAltitudeCm: ${calls_CostSelAtAltitudeCm}\n"
    "code bytes: HypsoRowAltitudeCm ${bytes_CostRowAltitudeCm}, HypsoSelAtAltitudeCm "
    "${bytes_CostSelAtAltitudeCm} (its own copy of the look-up compiled in), floor "
    "${bytes_CostEntryCm}")
if(worst GREATER MAX_LOOKUP)
    message(FATAL_ERROR "a look-up in the grid takes ${worst} instructions, over ${MAX_LOOKUP}")
endif()
