# Cross build for 64-bit Windows with Debian's mingw-w64 (POSIX threads flavour), tests run under Wine.
#   cmake --preset windows        (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVELO_MINGW_TRIPLE x86_64-w64-mingw32)
# The -posix flavour: std::thread and std::mutex come from winpthreads, which the win32 flavour lacks.
set(CMAKE_C_COMPILER ${TARVELO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVELO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVELO_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${TARVELO_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TARVELO_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${TARVELO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The same numerics as the Linux build (the top-level list adds them too; these also reach try_compile and
# third-party code). The runtime is linked in statically so that the DLLs need no MinGW DLL beside them.
# GCC keeps the 64-bit Windows stack aligned to 16 bytes only, yet spills 32- and 64-byte vectors there with
# aligned moves: the assembler encodes every aligned vector move as its unaligned twin (same speed on aligned
# data), so the AVX2 and AVX-512 kernels cannot fault on a misaligned spill slot.
set(TARVELO_MINGW_FLAGS "-ffp-contract=off -fno-fast-math -mno-fma -Wa,-muse-unaligned-vector-move")
set(CMAKE_C_FLAGS_INIT "${TARVELO_MINGW_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${TARVELO_MINGW_FLAGS}")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endforeach()

# Windows programs (tests, discovery, tools) run through Wine in a prefix of the build's own.
find_program(TARVELO_WINE NAMES wine64 wine HINTS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(NOT TARVELO_WINE)
  message(FATAL_ERROR "wine64 not found: install wine64 (scripts/install-deps)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${TARVELO_WINE} ${CMAKE_BINARY_DIR}/wineprefix)

# Header-only JSON from the host's package, GoogleTest built from Debian's source package: the
# cross compiler has neither installed for its own root.
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/mingw64/nlohmann_json)
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/mingw64/GTest)
