# Each JUCE module compiles as a few translation units that include the
# module's other files. To mend one of those files without touching Debian's
# module folder, the build compiles a copy of the unit made in the build tree,
# next to the patched file at the same relative path; every other file the unit
# includes still comes from the module folder. The copy takes the place of the
# original among the sources of the JUCE interface library that lists it, so
# every target compiling that library compiles the patched file instead.
#
# quorelle_use_patched_juce_file(TARGET <library> MODULE <module> UNIT <unit.cpp>
#                                FILE <file> PATCH <file.patch> COMMENT <text>)
#   <unit.cpp> and <file> are relative to the module's folder. Call from the
#   folder that defines the targets compiling <library>: the patched file is
#   made at build time there, and the build stops if the patch does not apply.

set(quorelle_juce_modules_root /usr/share/juce/modules)
set(quorelle_apply_patch_script ${CMAKE_CURRENT_LIST_DIR}/ApplyPatch.cmake)

function(quorelle_use_patched_juce_file)
    cmake_parse_arguments(PATCHED "" "TARGET;MODULE;UNIT;FILE;PATCH;COMMENT" "" ${ARGN})
    find_program(QUORELLE_PATCH_PROGRAM patch REQUIRED)

    get_target_property(sources ${PATCHED_TARGET} INTERFACE_SOURCES)
    set(module ${quorelle_juce_modules_root}/${PATCHED_MODULE})
    set(original_unit ${module}/${PATCHED_UNIT})
    list(FIND sources ${original_unit} at)
    if(at EQUAL -1)
        message(FATAL_ERROR "JUCE's ${PATCHED_TARGET} no longer lists ${original_unit}: "
                            "the patched ${PATCHED_FILE} cannot take its place")
    endif()

    set(copy ${CMAKE_CURRENT_BINARY_DIR}/juce-patched/${PATCHED_MODULE})
    set(unit ${copy}/${PATCHED_UNIT})
    set(patched ${copy}/${PATCHED_FILE})
    configure_file(${original_unit} ${unit} COPYONLY)

    add_custom_command(OUTPUT ${patched}
        COMMAND ${CMAKE_COMMAND} -DPATCH_PROGRAM=${QUORELLE_PATCH_PROGRAM} -DORIGINAL=${module}/${PATCHED_FILE}
                -DPATCH=${PATCHED_PATCH} -DOUTPUT=${patched} -P ${quorelle_apply_patch_script}
        DEPENDS ${module}/${PATCHED_FILE} ${PATCHED_PATCH} ${quorelle_apply_patch_script}
        COMMENT "${PATCHED_COMMENT}"
        VERBATIM)

    # The patched file's own relative includes, and the unit's includes of the
    # module's other files, resolve against Debian's module folder.
    get_filename_component(file_folder ${module}/${PATCHED_FILE} DIRECTORY)
    set_source_files_properties(${unit} PROPERTIES
        OBJECT_DEPENDS ${patched}
        COMPILE_OPTIONS "-iquote;${file_folder};-iquote;${module}")

    list(REMOVE_AT sources ${at})
    list(INSERT sources ${at} ${unit})
    set_property(TARGET ${PATCHED_TARGET} PROPERTY INTERFACE_SOURCES ${sources})
endfunction()
