# Run by CPack once the files are staged: takes the .comment section (the compilers' version
# notes) out of the programs, which plain strip leaves in.
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program IN LISTS programs)
    execute_process(COMMAND ${CPACK_OBJCOPY_EXECUTABLE} --remove-section=.comment ${program}
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot take the .comment section out of ${program}")
    endif()
endforeach()
