# Warnings for our own code only; JUCE's translation units are left alone
# (GCC 12 reports dozens of false dangling-pointer warnings inside them).
add_library(quorelle_warnings INTERFACE)
target_compile_options(quorelle_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough)
