# Fails when the core's library names anything of iostream or locale.
execute_process(COMMAND ${NM} -C ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]*(std::ios_base|std::locale|std::basic_ostream|std::basic_istream|std::cout|std::cerr)[^\n]*"
    found "${symbols}")
if(found)
    list(JOIN found "\n" lines)
    message(FATAL_ERROR "the core uses iostream or locale:\n${lines}")
endif()
