# Tests of the framework core: views, groups, the event loop, windows, dialogs, stored forms.
vantaro_add_test(ui_core_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/core/draw_buffer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/view_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/program_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/stored_forms_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/window_test.cpp
  DEPS vantaro_ui
)
