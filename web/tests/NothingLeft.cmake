# Fails if the browser tests left anything in their temporary folder DIR, then removes it.
file(GLOB left LIST_DIRECTORIES true ${DIR}/* ${DIR}/.*)
file(REMOVE_RECURSE ${DIR})
if(left)
    list(JOIN left "\n  " left)
    message(FATAL_ERROR "The browser tests left behind:\n  ${left}")
endif()
