# Shared by the build and test scripts.

# juce_core stamps __DATE__/__TIME__: without time_macros ccache would never
# hit it. The rest lets ccache cache the files that load a precompiled header
# (cmake/QuorellePrecompiledHeaders.cmake), which it hashes in their place.
export CCACHE_SLOPPINESS=time_macros,pch_defines,include_file_mtime,include_file_ctime

launcher_flags=()
if command -v ccache > /dev/null; then
    launcher_flags=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# configure <build dir> [cmake options...]
configure() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "${launcher_flags[@]}" "$@"
}

jobs=$(nproc 2> /dev/null || echo 2)

# Paths below the checkout are hashed relative to it, so a second checkout (or
# CI's fresh clone) reuses what ccache already compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
