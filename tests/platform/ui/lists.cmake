# Tests of the list views: list viewers, list boxes and the outline.
vantaro_add_test(ui_lists_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/lists/list_viewer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lists/outline_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lists/stored_lists_test.cpp
  DEPS vantaro_ui
)
