# Tests of the screen back ends: the input parser, the output encoder and the test screen.
vantaro_add_test(ui_screen_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screen/input_parser_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen/key_map_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen/output_encoder_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen/test_screen_test.cpp
  DEPS vantaro_ui
)
