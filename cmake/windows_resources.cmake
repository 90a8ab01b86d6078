# Gives a Windows program its resources: the program's icon, a version block
# from the project's version, and its application manifest (resource 1 of
# type 24, which Windows reads as the program starts).
function(kesto_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(KESTO_RC_NAME ${target})
  set(KESTO_RC_DESCRIPTION "${description}")
  set(KESTO_RC_ICON "${PROJECT_SOURCE_DIR}/packaging/windows/kesto-player.ico")
  set(KESTO_RC_MANIFEST "${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in ${KESTO_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${KESTO_RC_ICON};${KESTO_RC_MANIFEST}")
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
endfunction()
