# cmake -DPATCH_PROGRAM=<patch> -DORIGINAL=<file> -DPATCH=<file.patch> -DOUTPUT=<file> -P ApplyPatch.cmake
#   Writes ORIGINAL with PATCH applied to OUTPUT, exactly (no fuzz, no offset
#   guessing beyond patch's own), or stops with the patch program's report.

set(partial ${OUTPUT}.partial)
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(
    COMMAND ${PATCH_PROGRAM} --forward --batch --fuzz=0 --reject-file=- --output=${partial} ${ORIGINAL} ${PATCH}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE report
    ERROR_VARIABLE report)
if(NOT result EQUAL 0)
    file(REMOVE ${partial})
    message(FATAL_ERROR "${PATCH} does not apply to ${ORIGINAL}:\n${report}")
endif()
file(RENAME ${partial} ${OUTPUT})
