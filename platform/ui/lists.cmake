# The list views of the framework: list viewers, list boxes and the outline.
list(APPEND UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/list_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_types.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_viewer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/outline.cpp
)
