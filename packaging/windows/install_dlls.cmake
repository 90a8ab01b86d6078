# Install-time part of the Windows package's rules: puts beside the programs
# every DLL that they, their modules and the Qt plugins import, and the DLLs
# those import in turn, unless Windows has it. Fails on a DLL that is
# neither found nor Windows' own.
#
# Set by packaging/windows/CMakeLists.txt (dll_inputs.cmake): KESTO_EXECUTABLES,
# KESTO_MODULES, KESTO_DLL_DIRS (where to look, in order), KESTO_SYSTEM_DLLS
# (regular expressions over lower-case names) and KESTO_OBJDUMP.

# Install scripts run under the oldest policies: IN_LIST and while(TRUE) want
# the project's.
cmake_policy(VERSION 3.22)

set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${KESTO_OBJDUMP}")

# Windows looks a DLL up whatever its letters' case; CMake lower-cases the
# names it reads, and looks them up as they are, which on Linux misses
# Qt6Core.dll. The DLLs of the folders by their lower-case names, then,
# the first folder's where two hold one.
set(_known "")
foreach(_dir IN LISTS KESTO_DLL_DIRS)
  file(GLOB _dlls "${_dir}/*.dll" "${_dir}/*.DLL")
  foreach(_dll IN LISTS _dlls)
    get_filename_component(_name "${_dll}" NAME)
    string(TOLOWER "${_name}" _name)
    if(NOT DEFINED _path_of_${_name})
      set(_path_of_${_name} "${_dll}")
    endif()
  endforeach()
endforeach()

# Those found by their lower-case name are read in turn, until no new name
# turns up.
set(_libraries "")
while(TRUE)
  file(GET_RUNTIME_DEPENDENCIES
    RESOLVED_DEPENDENCIES_VAR _resolved
    UNRESOLVED_DEPENDENCIES_VAR _unresolved
    EXECUTABLES ${KESTO_EXECUTABLES}
    MODULES ${KESTO_MODULES}
    LIBRARIES ${_libraries}
    DIRECTORIES ${KESTO_DLL_DIRS}
    PRE_EXCLUDE_REGEXES ${KESTO_SYSTEM_DLLS})
  set(_added FALSE)
  set(_missing "")
  foreach(_name IN LISTS _unresolved)
    if(NOT DEFINED _path_of_${_name})
      list(APPEND _missing "${_name}")
    elseif(NOT _path_of_${_name} IN_LIST _libraries)
      list(APPEND _libraries "${_path_of_${_name}}")
      set(_added TRUE)
    endif()
  endforeach()
  if(_missing)
    list(JOIN _missing ", " _missing)
    message(FATAL_ERROR "The package would miss DLLs that are not Windows' own: ${_missing}")
  endif()
  if(NOT _added)
    break()
  endif()
endwhile()

list(APPEND _resolved ${_libraries})
list(REMOVE_DUPLICATES _resolved)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}" TYPE SHARED_LIBRARY FILES ${_resolved})
