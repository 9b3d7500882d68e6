# JUCE's modules are interface libraries: every target that links one compiles
# the module sources again. quorelle_juce compiles each module we need exactly
# once and re-exports the modules' definitions and include paths, so the engine,
# the tests, the benchmarks and the plug-in all share one copy.

add_library(quorelle_juce STATIC)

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

if(NOT QUORELLE_BUILD_GUI)
    return()
endif()

# The GUI and plug-in modules, compiled once the same way for the processor,
# the editor, the about and support code and their tests. The engine and the
# session layer never link this, so their tests build and run without a display.
add_library(quorelle_juce_gui STATIC)

target_link_libraries(quorelle_juce_gui
    PRIVATE
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_processors
    PUBLIC
        quorelle_juce)

target_compile_definitions(quorelle_juce_gui
    INTERFACE
        $<TARGET_PROPERTY:quorelle_juce_gui,COMPILE_DEFINITIONS>)

target_include_directories(quorelle_juce_gui SYSTEM
    INTERFACE
        $<TARGET_PROPERTY:quorelle_juce_gui,INCLUDE_DIRECTORIES>)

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
