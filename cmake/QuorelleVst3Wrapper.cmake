# JUCE 7.0.5's VST3 wrapper reads the size of its private trailer from the
# host's state block and subtracts it without a bound, before the plug-in sees
# the block, and reads the private data with the unbounded value-tree reader:
# a damaged project crashes or hangs the host inside our bundle. The patch takes
# the trailer off only when it is as the wrapper writes it and otherwise hands
# the whole block to the plug-in. The bundle compiles a patched copy of that one
# file instead of Debian's (the modules folder stays untouched): the wrapper's
# translation unit is copied into the build tree next to the patched wrapper and
# takes the place of the original among the sources of JUCE's VST3 client
# library, which only the bundle links.
#
# quorelle_use_patched_vst3_wrapper()
#   Call from the folder that defines the plug-in target: the patched file is
#   made at build time there, and the build stops if the patch does not apply.

set(quorelle_vst3_wrapper_patch ${CMAKE_CURRENT_LIST_DIR}/patches/juce_VST3_Wrapper-state-trailer.patch)
set(quorelle_apply_patch_script ${CMAKE_CURRENT_LIST_DIR}/ApplyPatch.cmake)

function(quorelle_use_patched_vst3_wrapper)
    find_program(QUORELLE_PATCH_PROGRAM patch REQUIRED)

    get_target_property(client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    set(module /usr/share/juce/modules/juce_audio_plugin_client)
    set(original_unit ${module}/juce_audio_plugin_client_VST3.cpp)
    list(FIND client_sources ${original_unit} at)
    if(at EQUAL -1)
        message(FATAL_ERROR "JUCE's VST3 client library no longer lists ${original_unit}: "
                            "the patched VST3 wrapper cannot take its place")
    endif()

    set(copy ${CMAKE_CURRENT_BINARY_DIR}/juce-patched/juce_audio_plugin_client)
    set(unit ${copy}/juce_audio_plugin_client_VST3.cpp)
    set(wrapper ${copy}/VST3/juce_VST3_Wrapper.cpp)
    configure_file(${original_unit} ${unit} COPYONLY)

    add_custom_command(OUTPUT ${wrapper}
        COMMAND ${CMAKE_COMMAND} -DPATCH_PROGRAM=${QUORELLE_PATCH_PROGRAM} -DORIGINAL=${module}/VST3/juce_VST3_Wrapper.cpp
                -DPATCH=${quorelle_vst3_wrapper_patch} -DOUTPUT=${wrapper} -P ${quorelle_apply_patch_script}
        DEPENDS ${module}/VST3/juce_VST3_Wrapper.cpp ${quorelle_vst3_wrapper_patch} ${quorelle_apply_patch_script}
        COMMENT "Patching JUCE's VST3 wrapper"
        VERBATIM)

    # The wrapper's own includes ("../utility/...") resolve against Debian's
    # module folder.
    set_source_files_properties(${unit} PROPERTIES
        OBJECT_DEPENDS ${wrapper}
        COMPILE_OPTIONS "-iquote;${module}/VST3")

    list(REMOVE_AT client_sources ${at})
    list(INSERT client_sources ${at} ${unit})
    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${client_sources})
endfunction()
