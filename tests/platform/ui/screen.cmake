# Tests of the screen back ends: the input parser, the output encoder and the test screen.
vantaro_add_test(ui_screen_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screen/input_parser_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen/key_map_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen/mouse_clicks_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen/output_encoder_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen/terminal_screen_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen/test_screen_test.cpp
  DEPS vantaro_ui
)

# The real terminal back end, driven inside a private tmux server (skipped without tmux).
add_executable(ui_terminal_probe ${CMAKE_CURRENT_LIST_DIR}/screen/terminal_probe.cpp)
target_link_libraries(ui_terminal_probe PRIVATE vantaro_ui)
set_options(ui_terminal_probe)
vantaro_add_test(ui_terminal_smoke_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screen/terminal_smoke_test.cpp
)
target_compile_definitions(ui_terminal_smoke_test
  PRIVATE VANTARO_TERMINAL_PROBE="$<TARGET_FILE:ui_terminal_probe>")
add_dependencies(ui_terminal_smoke_test ui_terminal_probe)
