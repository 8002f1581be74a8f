# The screen back ends: the terminal, the headless test screen and what they share.
list(APPEND UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/input_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mouse_clicks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_encoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_screen.cpp
)
