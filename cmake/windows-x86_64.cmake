# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the posix-threads
# flavour, so std::thread and friends work) and runs the built programs under
# Wine, which lets ctest and gtest_discover_tests list and run the tests.
#
# KESTO_WINDOWS_PREFIXES: the dependency prefixes scripts/windows.sh builds,
# as a CMake list; taken from the environment when not given with -D.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_kesto_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_kesto_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_kesto_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_kesto_triple}-windres)

if(NOT DEFINED KESTO_WINDOWS_PREFIXES AND DEFINED ENV{KESTO_WINDOWS_PREFIXES})
  set(KESTO_WINDOWS_PREFIXES "$ENV{KESTO_WINDOWS_PREFIXES}")
endif()
# try_compile projects read this file again without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTO_WINDOWS_PREFIXES)

set(CMAKE_FIND_ROOT_PATH /usr/${_kesto_triple} ${KESTO_WINDOWS_PREFIXES})
# Libraries, headers and packages come only from the Windows prefixes; tools
# (moc, uic, rcc, wine, ...) are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the Windows prefixes' .pc files, never the host's
# (which would hand Linux libraries to the Windows build).
set(_kesto_pc_dirs "")
foreach(_prefix IN LISTS KESTO_WINDOWS_PREFIXES)
  list(APPEND _kesto_pc_dirs "${_prefix}/lib/pkgconfig")
endforeach()
list(JOIN _kesto_pc_dirs ":" _kesto_pc_path)
set(ENV{PKG_CONFIG_LIBDIR} "${_kesto_pc_path}")
set(ENV{PKG_CONFIG_PATH} "")

# Wine finds a program's DLLs on WINEPATH: the prefixes' bin folders and the
# MinGW runtime (libstdc++, libgcc_s, winpthread). The runner also gives Qt
# its plugins and keeps Wine quiet and away from the user's own prefix.
set(_kesto_dll_dirs /usr/${_kesto_triple}/lib)
file(GLOB _kesto_gcc_dirs LIST_DIRECTORIES true /usr/lib/gcc/${_kesto_triple}/*-posix)
list(APPEND _kesto_dll_dirs ${_kesto_gcc_dirs})
foreach(_prefix IN LISTS KESTO_WINDOWS_PREFIXES)
  if(IS_DIRECTORY "${_prefix}/bin")
    list(APPEND _kesto_dll_dirs "${_prefix}/bin")
  endif()
endforeach()
list(JOIN _kesto_dll_dirs ":" _kesto_dll_path)
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;--dll-path;${_kesto_dll_path}")
