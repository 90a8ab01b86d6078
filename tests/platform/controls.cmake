# The Qt controls and services, on Qt's offscreen platform. The program has
# its own main, which creates the application object the controls need.
add_executable(controls_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/controls_main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/controls_track_bar_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/controls_glyph_label_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/controls_jump_box_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/controls_quit_signals_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/controls_application_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/controls_pump_wait_test.cpp)
target_link_libraries(controls_tests PRIVATE kesto_qtplatform Qt6::Test GTest::gtest)
gtest_discover_tests(controls_tests DISCOVERY_TIMEOUT 60)
