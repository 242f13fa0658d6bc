# PERMA_VERSION_TEXT: the version every program, page and package shows. It is the
# project's version alone for a release (a checkout at its tag v<version>, or a tree
# without git, as a source archive is) and the version with the commit otherwise, so that
# a build from a checkout between releases never passes for the release itself.
include_guard(GLOBAL)

set(PERMA_VERSION_TEXT "${PROJECT_VERSION}")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --short=12 HEAD
        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
        OUTPUT_VARIABLE perma_commit OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE perma_no_commit ERROR_QUIET)
    execute_process(COMMAND "${GIT_EXECUTABLE}" describe --tags --exact-match HEAD
        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
        OUTPUT_VARIABLE perma_tag OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT perma_no_commit AND NOT perma_tag STREQUAL "v${PROJECT_VERSION}")
        set(PERMA_VERSION_TEXT "${PROJECT_VERSION} (commit ${perma_commit})")
    endif()
    # A new commit or checkout configures again, so the text follows HEAD.
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --absolute-git-dir
        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
        OUTPUT_VARIABLE perma_git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(EXISTS "${perma_git_dir}/logs/HEAD")
        set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
            "${perma_git_dir}/logs/HEAD")
    endif()
endif()
