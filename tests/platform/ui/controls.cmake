vantaro_add_test(ui_controls_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/controls/cluster_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/controls/dialog_controls_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/controls/menu_data_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/controls/menu_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/controls/options_dialog_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/controls/scroll_bar_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/controls/stored_controls_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/controls/text_layout_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/controls/validator_test.cpp
  DEPS vantaro_ui)
