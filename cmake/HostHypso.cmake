# hypso_host_program(<var>)
#
# Sets <var> to a hypso that runs on this machine, the reference a cross-built one is held
# to: HYPSO_EXECUTABLE when given, else this checkout's hypso built for the host (the same
# host build hypso_add_tables uses, target perma_host_hypso).
include_guard(GLOBAL)
include(HypsoTables)

function(hypso_host_program var)
    if(HYPSO_EXECUTABLE)
        set(${var} ${HYPSO_EXECUTABLE} PARENT_SCOPE)
        return()
    endif()
    _hypso_host_build(${PROJECT_SOURCE_DIR} exe)
    set(${var} ${exe} PARENT_SCOPE)
endfunction()
