# Cross-compiling for 64-bit Windows with Debian's mingw-w64 toolchain.
# The "-posix" compilers use the POSIX thread model, which std::thread,
# std::mutex and std::condition_variable need.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARNWICK_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARNWICK_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARNWICK_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${TARNWICK_MINGW_HOST}-windres)
set(CMAKE_AR ${TARNWICK_MINGW_HOST}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TARNWICK_MINGW_HOST}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the mingw sysroot and from the prefix the
# scripts in scripts/windows build into (TARNWICK_WINDOWS_PREFIX, a list); build tools
# still come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TARNWICK_MINGW_HOST} ${TARNWICK_WINDOWS_PREFIX})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARNWICK_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs run under Wine when CMake or CTest needs to run one.
find_program(TARNWICK_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TARNWICK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TARNWICK_WINE})
endif()

# The C and C++ runtimes are linked in, so the programs need no DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
