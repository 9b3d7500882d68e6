# JUCE 7.0.5's VST3 wrapper reads the size of its private trailer from the
# host's state block and subtracts it without a bound, before the plug-in sees
# the block, and reads the private data with the unbounded value-tree reader:
# a damaged project crashes or hangs the host inside our bundle. The patch takes
# the trailer off only when it is as the wrapper writes it and otherwise hands
# the whole block to the plug-in. The bundle compiles a patched copy of that one
# file instead of Debian's: the wrapper's translation unit is copied into the
# build tree next to the patched wrapper and takes the place of the original
# among the sources of JUCE's VST3 client library, which only the bundle links.
#
# quorelle_use_patched_vst3_wrapper()
#   Call from the folder that defines the plug-in target: the patched file is
#   made at build time there, and the build stops if the patch does not apply.

include(${CMAKE_CURRENT_LIST_DIR}/QuorellePatchedJuce.cmake)
set(quorelle_vst3_wrapper_patch ${CMAKE_CURRENT_LIST_DIR}/patches/juce_VST3_Wrapper-state-trailer.patch)

function(quorelle_use_patched_vst3_wrapper)
    quorelle_use_patched_juce_file(
        TARGET juce_audio_plugin_client_VST3
        MODULE juce_audio_plugin_client
        UNIT juce_audio_plugin_client_VST3.cpp
        FILE VST3/juce_VST3_Wrapper.cpp
        PATCH ${quorelle_vst3_wrapper_patch}
        COMMENT "Patching JUCE's VST3 wrapper")
endfunction()
