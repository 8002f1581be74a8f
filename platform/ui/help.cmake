# The help file (reader and writer) and the help viewer and window.
list(APPEND UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/help_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_window.cpp
)
