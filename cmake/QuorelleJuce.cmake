# JUCE's modules are interface libraries: every target that links one compiles
# the module sources again. quorelle_juce compiles each module we need exactly
# once and re-exports the modules' definitions and include paths, so the engine,
# the tests, the benchmarks and the plug-in all share one copy.

add_library(quorelle_juce STATIC)

# JUCE 7.0.5's MP3 decoder takes the intensity stereo of a frame whose right
# channel fills every band as starting past the end of the spectrum, and writes
# beyond its arrays: a crafted file corrupts memory inside the host. The library
# compiles a patched copy of the decoder that leaves such a frame as it is.
include(${CMAKE_CURRENT_LIST_DIR}/QuorellePatchedJuce.cmake)
quorelle_use_patched_juce_file(
    TARGET juce_audio_formats
    MODULE juce_audio_formats
    UNIT juce_audio_formats.cpp
    FILE codecs/juce_MP3AudioFormat.cpp
    PATCH ${CMAKE_CURRENT_LIST_DIR}/patches/juce_MP3AudioFormat-intensity-stereo-bound.patch
    COMMENT "Patching JUCE's MP3 decoder")

target_link_libraries(quorelle_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_audio_basics
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_cryptography
    PUBLIC
        juce::juce_recommended_config_flags)

target_compile_definitions(quorelle_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
    INTERFACE
        $<TARGET_PROPERTY:quorelle_juce,COMPILE_DEFINITIONS>)

# SYSTEM keeps warnings from JUCE's headers out of our own translation units.
target_include_directories(quorelle_juce SYSTEM
    INTERFACE
        $<TARGET_PROPERTY:quorelle_juce,INCLUDE_DIRECTORIES>)

# Debian's JUCE carries no bundled codecs or image libraries: it always uses the
# system ones, which every program linking JUCE must therefore link as well.
pkg_check_modules(quorelle_juce_system_libs REQUIRED IMPORTED_TARGET
    zlib flac vorbis vorbisenc vorbisfile ogg libpng libjpeg)
target_link_libraries(quorelle_juce PUBLIC PkgConfig::quorelle_juce_system_libs)

set_target_properties(quorelle_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# JUCE's FLAC reader shifts negative samples left, and its channel sets cast
# bit numbers beyond the enum's named values: both behave the same on every
# compiler we use (the shift is even defined from C++20 on), so the checking
# build does not stop inside JUCE for them. Comparing two empty MemoryBlocks
# hands memcmp two null pointers with a length of 0, which reads nothing.
if(QUORELLE_SANITIZE)
    target_compile_options(quorelle_juce PRIVATE -fno-sanitize=shift-base,enum,nonnull-attribute)
endif()

# A checking build without the GUI still builds the processor for its host
# state fuzzer (fuzz/CMakeLists.txt), so it needs these modules as well.
if(NOT QUORELLE_BUILD_GUI AND NOT QUORELLE_BUILD_FUZZERS)
    return()
endif()

# The GUI and plug-in modules, compiled once the same way for the processor,
# the editor, the about and support code and their tests. The engine and the
# session layer never link this, so their tests build and run without a display.
# The module sources are named here rather than through JUCE's module targets:
# those carry their dependencies' sources too, which would compile juce_core,
# juce_events and the others a second time into this library.
set(quorelle_juce_modules_folder /usr/share/juce/modules)
set(quorelle_processors_folder ${quorelle_juce_modules_folder}/juce_audio_processors)
add_library(quorelle_juce_gui STATIC
    ${quorelle_juce_modules_folder}/juce_graphics/juce_graphics.cpp
    ${quorelle_juce_modules_folder}/juce_gui_basics/juce_gui_basics.cpp
    ${quorelle_juce_modules_folder}/juce_gui_extra/juce_gui_extra.cpp
    ${quorelle_processors_folder}/juce_audio_processors.cpp
    ${quorelle_processors_folder}/juce_audio_processors_ara.cpp
    ${quorelle_processors_folder}/juce_audio_processors_lv2_libs.cpp)

target_link_libraries(quorelle_juce_gui PUBLIC quorelle_juce)

target_compile_definitions(quorelle_juce_gui PUBLIC
    JUCE_MODULE_AVAILABLE_juce_graphics=1
    JUCE_MODULE_AVAILABLE_juce_gui_basics=1
    JUCE_MODULE_AVAILABLE_juce_gui_extra=1
    JUCE_MODULE_AVAILABLE_juce_audio_processors=1)

# The plug-in formats' own headers, which juce_audio_processors includes; the
# VST3 wrapper of the plug-in includes the VST3 ones too.
target_include_directories(quorelle_juce_gui SYSTEM PUBLIC ${quorelle_processors_folder}/format_types/VST3_SDK)
target_include_directories(quorelle_juce_gui PRIVATE
    ${quorelle_processors_folder}/format_types/LV2_SDK
    ${quorelle_processors_folder}/format_types/LV2_SDK/lv2
    ${quorelle_processors_folder}/format_types/LV2_SDK/serd
    ${quorelle_processors_folder}/format_types/LV2_SDK/sord
    ${quorelle_processors_folder}/format_types/LV2_SDK/sord/src
    ${quorelle_processors_folder}/format_types/LV2_SDK/sratom
    ${quorelle_processors_folder}/format_types/LV2_SDK/lilv
    ${quorelle_processors_folder}/format_types/LV2_SDK/lilv/src)

pkg_check_modules(quorelle_juce_gui_system_libs REQUIRED IMPORTED_TARGET freetype2 fontconfig)
target_link_libraries(quorelle_juce_gui PUBLIC PkgConfig::quorelle_juce_gui_system_libs)

set_target_properties(quorelle_juce_gui PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

if(QUORELLE_SANITIZE)
    target_compile_options(quorelle_juce_gui PRIVATE -fno-sanitize=shift-base,enum,nonnull-attribute)
endif()

# Without the GUI build the graphics and GUI modules are there only so that the
# fuzzer links: nothing it runs is drawn. Compiled unoptimised and without
# instrumentation they take about a tenth of the time on a cold build;
# juce_audio_processors, whose parameter tree the fuzzer drives, stays checked.
if(NOT QUORELLE_BUILD_GUI)
    set_source_files_properties(
        ${quorelle_juce_modules_folder}/juce_graphics/juce_graphics.cpp
        ${quorelle_juce_modules_folder}/juce_gui_basics/juce_gui_basics.cpp
        ${quorelle_juce_modules_folder}/juce_gui_extra/juce_gui_extra.cpp
        PROPERTIES COMPILE_OPTIONS "-O0;-g0;-fno-sanitize=all")
endif()
