# Qt Quick Tests of the interface: one executable runs every tst_*.qml in this folder against
# the real QML, theme and view models (offscreen). Rendered screenshots go to <build>/render.
add_executable(tst_qml_ui ${CMAKE_CURRENT_LIST_DIR}/qml_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/support/test_library.cpp ${CMAKE_CURRENT_LIST_DIR}/support/test_library.h)
target_include_directories(tst_qml_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tst_qml_ui PRIVATE lorimek_ui lorimek_test_support Qt6::QuickTest)
lorimek_reuse_pch(tst_qml_ui lorimek_test_support)
target_compile_definitions(tst_qml_ui PRIVATE
    QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}"
    LORIMEK_RENDER_DIR="${CMAKE_BINARY_DIR}/render")
add_test(NAME tst_qml_ui COMMAND tst_qml_ui -input ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(tst_qml_ui PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LORIMEK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
