# The home the tests run in: MODE=prepare empties it before the first test, MODE=check fails,
# naming them, when the tests left anything in it, and empties it again.
#   cmake -DHOME=<folder> -DMODE=prepare|check -P tests/tools/test_home.cmake
cmake_minimum_required(VERSION 3.21)
if(MODE STREQUAL "prepare")
    file(REMOVE_RECURSE ${HOME})
    file(MAKE_DIRECTORY ${HOME})
    return()
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE ${HOME} ${HOME}/* ${HOME}/.*)
file(REMOVE_RECURSE ${HOME})
file(MAKE_DIRECTORY ${HOME})
if(left)
    list(SORT left)
    list(JOIN left "\n  " shown)
    message(FATAL_ERROR "The tests left this in their home (${HOME}), as they would in a user's:\n  ${shown}")
endif()
