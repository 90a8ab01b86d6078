# JPEG pictures: header parsing at load, bounded-memory decoding at draw.
# No Qt, so the command-line companion and the fuzzers can link it.
add_library(kesto_jpeg STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_picture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/area_resampler.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shrink_resampler.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/planar_shrinker.cpp)
target_include_directories(kesto_jpeg PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kesto_jpeg PUBLIC JPEG::JPEG PRIVATE kesto_posix)

# The widget that shows decoded pictures in the main and zoom windows.
if(KESTO_BUILD_GUI)
  add_library(kesto_canvas STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/picture_canvas.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/picture_canvas.h)
  target_include_directories(kesto_canvas PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(kesto_canvas PUBLIC kesto_jpeg Qt6::Widgets)
endif()
