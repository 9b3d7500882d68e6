# Sanitizer and fuzzer instrumentation for the checking build (see scripts/test.sh).
# Everything, JUCE included, is instrumented so that a fault inside a library
# call made with our data is reported where it happens.

# A report needs the file, line and function of each frame, inlined ones
# included, which line tables alone give; full debug information would add
# about a tenth to every compile and to each link.
if(QUORELLE_SANITIZE OR QUORELLE_TSAN)
    add_compile_options(-gline-tables-only)
endif()

if(QUORELLE_SANITIZE)
    set(quorelle_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(${quorelle_sanitizers})
    add_link_options(-fsanitize=address,undefined)
endif()

if(QUORELLE_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

if(QUORELLE_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "The fuzz targets need clang (configure with CXX=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
