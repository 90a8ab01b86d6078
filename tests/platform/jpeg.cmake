# JPEG picture tests. djpeg (libjpeg-turbo-progs) is the independent decoder
# the pictures are compared with; without it those comparisons are skipped.
find_program(KESTO_DJPEG djpeg)
if(NOT KESTO_DJPEG)
  message(WARNING "djpeg not found: JPEG comparisons with an independent decoder will be skipped")
  set(KESTO_DJPEG "")
endif()

add_library(jpeg_test_support STATIC ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_test_support.cpp)
target_include_directories(jpeg_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(jpeg_test_support PUBLIC kesto_test_support)
target_compile_definitions(jpeg_test_support PRIVATE KESTO_DJPEG_PATH="${KESTO_DJPEG}")

# Measures one load and draw in a fresh process.
add_executable(jpeg_memory_probe ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_memory_probe.cpp)
target_link_libraries(jpeg_memory_probe PRIVATE kesto_jpeg)

add_executable(jpeg_picture_tests ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_picture_test.cpp)
target_link_libraries(jpeg_picture_tests PRIVATE kesto_jpeg jpeg_test_support GTest::gtest_main)
target_compile_definitions(jpeg_picture_tests PRIVATE
  KESTO_MEMORY_PROBE_PATH="$<TARGET_FILE:jpeg_memory_probe>")
add_dependencies(jpeg_picture_tests jpeg_memory_probe)
gtest_discover_tests(jpeg_picture_tests)

if(KESTO_BUILD_GUI)
  add_executable(canvas_tests ${CMAKE_CURRENT_SOURCE_DIR}/canvas_test.cpp)
  target_link_libraries(canvas_tests PRIVATE kesto_canvas jpeg_test_support Qt6::Test GTest::gtest)
  gtest_discover_tests(canvas_tests)
endif()
