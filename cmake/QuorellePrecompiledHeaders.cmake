# Most of the compile time of one of our files goes into parsing the same large
# headers (GoogleTest, JUCE's modules, simdjson) before a line of its own is
# read. A target with enough files to repay it parses them once into a
# precompiled header, which every file of it then loads; nothing else about the
# compile changes.
# CMAKE_DISABLE_PRECOMPILE_HEADERS=ON turns this off, to check that every file
# includes what it uses.

set(quorelle_engine_headers <juce_core/juce_core.h> <juce_audio_basics/juce_audio_basics.h>)
set(quorelle_test_headers ${quorelle_engine_headers} <gtest/gtest.h>)
set(quorelle_gui_headers ${quorelle_engine_headers}
    <juce_gui_basics/juce_gui_basics.h> <juce_audio_processors/juce_audio_processors.h>)
set(quorelle_gui_test_headers ${quorelle_gui_headers} <gtest/gtest.h>)

# clang stamps a precompiled header with the time it was built, so ccache would
# never again find the files that load it; the headers in ours are installed
# ones, and ninja rebuilds the header when one of them changes.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()
