# Tests of the help file reader and writer and of the help window, driven headless.
vantaro_add_test(ui_help_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/help/help_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/help/help_window_test.cpp
  DEPS vantaro_ui
)
