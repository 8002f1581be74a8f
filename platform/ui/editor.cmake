# The editor and its gap buffer, the memo, the indicator and the editor window (with the
# clipboard).
list(APPEND UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gap_buffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/indicator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memo.cpp
)
