# Controls of the framework: validators, texts, buttons, input lines, clusters, scroll bars,
# menus, the status line, message and input boxes.
list(APPEND UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cluster.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control_types.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hot_key.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scroll_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scroller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/static_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/validator.cpp
)
