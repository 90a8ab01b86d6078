# Qt controls and services the player and the windows rely on: the position
# and speed bars, the labels redrawn every frame, the jump box, message
# boxes, the application object, the millisecond clock, the
# event-dispatching wait and the quit signals.
add_library(kesto_qtplatform STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/track_bar.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/track_bar.h
  ${CMAKE_CURRENT_SOURCE_DIR}/glyph_label.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/glyph_label.h
  ${CMAKE_CURRENT_SOURCE_DIR}/jump_box.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/jump_box.h
  ${CMAKE_CURRENT_SOURCE_DIR}/message_box.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/message_box.h
  ${CMAKE_CURRENT_SOURCE_DIR}/application.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/application.h
  ${CMAKE_CURRENT_SOURCE_DIR}/tick_count.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tick_count.h
  ${CMAKE_CURRENT_SOURCE_DIR}/pump_wait.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pump_wait.h
  ${CMAKE_CURRENT_SOURCE_DIR}/quit_signals.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/quit_signals.h)
target_include_directories(kesto_qtplatform PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kesto_qtplatform PUBLIC Qt6::Widgets)
