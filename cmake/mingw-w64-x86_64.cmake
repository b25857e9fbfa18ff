# Cross build for 64-bit Windows with MinGW-w64 (posix thread model: the win32 model
# lacks std::mutex, which Boost.Regex needs). Programs and tests run through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(GAMEBOX_WINE wine)
if(GAMEBOX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GAMEBOX_WINE})
endif()

# Boost.Regex is header-only. Adding the whole system include folder would put the
# host's C library headers before MinGW's, so a folder holding only a "boost" link to
# the host's Boost headers stands in for it.
set(GAMEBOX_HOST_BOOST /usr/include/boost)
if(CMAKE_BINARY_DIR AND EXISTS ${GAMEBOX_HOST_BOOST})
  set(_boost_shim ${CMAKE_BINARY_DIR}/host-boost)
  if(NOT EXISTS ${_boost_shim}/boost)
    file(MAKE_DIRECTORY ${_boost_shim})
    file(CREATE_LINK ${GAMEBOX_HOST_BOOST} ${_boost_shim}/boost SYMBOLIC)
  endif()
  set(Boost_INCLUDE_DIR ${_boost_shim} CACHE PATH "Boost headers (host, header-only use)")
  set(Boost_NO_BOOST_CMAKE ON CACHE BOOL "")
  # Let find_path accept the shim although it lies outside the MinGW root.
  list(APPEND CMAKE_FIND_ROOT_PATH ${_boost_shim})
endif()

# GoogleTest is built from Debian's source for the target (see the top CMakeLists).
set(GAMEBOX_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")

# Every program links statically: it then imports only system DLLs and runs under
# Wine (or on a bare Windows) without MinGW's runtime DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
