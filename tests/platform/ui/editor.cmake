# Tests of the editor, the memo, the indicator, the editor window and the clipboard.
vantaro_add_test(ui_editor_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/editor/gap_buffer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/editor_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/editor_window_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/stored_editor_test.cpp
  DEPS vantaro_ui
)
