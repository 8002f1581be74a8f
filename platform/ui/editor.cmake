# The editor, the memo, the indicator and the editor window (with the clipboard).
list(APPEND UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/indicator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memo.cpp
)
