# The look-up's figures from the calls the trace tool counted (RunTrace.cmake includes this
# with `figures` and the cost program's `output`): the pressures the program printed name
# the calls in order. Fails when a look-up in the grid takes more than MAX_LOOKUP
# instructions.
string(REGEX MATCH "grid:([^\n]*)" ignored "${output}")
string(STRIP "${CMAKE_MATCH_1}" grid)
string(REGEX MATCH "ends:([^\n]*)" ignored "${output}")
string(STRIP "${CMAKE_MATCH_1}" ends)
string(REPLACE " " ";" grid "${grid}")
string(REPLACE " " ";" ends "${ends}")

set(functions CostEntryCm CostRowAltitudeCm CostSelAtAltitudeCm)
foreach(name IN LISTS functions)
    set(calls_${name} "")
    set(cycles_${name} "")
    string(REGEX MATCH "code ${name} ([0-9]+) bytes" ignored "${figures}")
    set(bytes_${name} ${CMAKE_MATCH_1})
endforeach()
string(REGEX MATCHALL "call [A-Za-z]+ [0-9]+ instructions [0-9]+ cycles" calls "${figures}")
foreach(call IN LISTS calls)
    string(REGEX MATCH "call ([A-Za-z]+) ([0-9]+) instructions ([0-9]+)" ignored "${call}")
    list(APPEND calls_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    list(APPEND cycles_${CMAKE_MATCH_1} ${CMAKE_MATCH_3})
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
                        "not ${grid_calls} and ${expected_lookups}; the program printed:\n${output}")
endif()
list(SUBLIST calls_CostRowAltitudeCm 0 ${grid_calls} in_grid)
list(SUBLIST calls_CostRowAltitudeCm ${grid_calls} -1 at_ends)
list(SUBLIST cycles_CostRowAltitudeCm 0 ${grid_calls} cycles_in_grid)
pair_calls("${grid}" "${in_grid}" report worst)
pair_calls("${ends}" "${at_ends}" report_ends ignored)
pair_calls("${grid}" "${cycles_in_grid}" ignored worst_cycles)
list(GET calls_CostEntryCm 0 floor)
list(GET cycles_CostEntryCm 0 floor_cycles)
math(EXPR tenths "(${worst} * 10 + ${floor} / 2) / ${floor}")
math(EXPR whole "${tenths} / 10")
math(EXPR tenth "${tenths} % 10")
message(STATUS "thumb instructions per call (Pa:count), call return included:\n"
    "  HypsoRowAltitudeCm in the grid's first 73 segments:${report}\n"
    "  HypsoRowAltitudeCm in the last one and off the grid:${report_ends}\n"
    "  floor, the bare entry read: ${floor}; look-up ${worst}, x${whole}.${tenth} of it\n"
    "  HypsoSelAtAltitudeCm: ${calls_CostSelAtAltitudeCm}\n"
    "model cycles per call: look-up in the grid at most ${worst_cycles}, floor "
    "${floor_cycles}, HypsoSelAtAltitudeCm ${cycles_CostSelAtAltitudeCm}\n"
    "code bytes: HypsoRowAltitudeCm ${bytes_CostRowAltitudeCm}, HypsoSelAtAltitudeCm "
    "${bytes_CostSelAtAltitudeCm} (its own copy of the look-up compiled in), floor "
    "${bytes_CostEntryCm}")
if(worst GREATER MAX_LOOKUP)
    message(FATAL_ERROR "a look-up in the grid takes ${worst} instructions, over ${MAX_LOOKUP}")
endif()
