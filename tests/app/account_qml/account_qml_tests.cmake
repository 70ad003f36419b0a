# Qt Quick Tests of the account screens and drop import over real services: a temporary library,
# the service graph and, where a test asks for it, the loopback cloud backend on 127.0.0.1.
# Rendered screenshots go to <build>/render.
add_executable(tst_qml_account
    ${CMAKE_CURRENT_LIST_DIR}/account_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/account_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/account_harness.h)
target_link_libraries(tst_qml_account PRIVATE lorimek_ui lorimek_test_support Qt6::QuickTest)
lorimek_reuse_pch(tst_qml_account lorimek_test_support)
target_compile_definitions(tst_qml_account PRIVATE
    QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}"
    LORIMEK_RENDER_DIR="${CMAKE_BINARY_DIR}/render")
add_test(NAME tst_qml_account COMMAND tst_qml_account -input ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(tst_qml_account PROPERTIES
    # The whole window runs the update check: it goes to a closed local port, never out.
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LORIMEK_SOURCE_DIR=${PROJECT_SOURCE_DIR};LORIMEK_SITE_BASE=http://127.0.0.1:9")
