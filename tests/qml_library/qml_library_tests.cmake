# Qt Quick tests of the library screens over a real graph on a generated library. They run under
# Xvfb when it is there (OpenGL through Mesa, so the rendered screenshots under <build>/render
# show the interface as users see it), and offscreen otherwise.
add_executable(tst_qml_library ${CMAKE_CURRENT_LIST_DIR}/library_test_main.cpp)
target_link_libraries(tst_qml_library PRIVATE lorimek_ui lorimek_test_support Qt6::QuickTest)
lorimek_reuse_pch(tst_qml_library lorimek_test_support)
target_compile_definitions(tst_qml_library PRIVATE
    QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}"
    LORIMEK_RENDER_DIR="${CMAKE_BINARY_DIR}/render")
find_program(LORIMEK_XVFB_RUN xvfb-run)
if(LORIMEK_XVFB_RUN)
    add_test(NAME tst_qml_library COMMAND ${LORIMEK_XVFB_RUN} -a -s "-screen 0 1920x1080x24"
        $<TARGET_FILE:tst_qml_library> -input ${CMAKE_CURRENT_LIST_DIR})
    set(lorimek_library_platform "QT_QPA_PLATFORM=xcb")
else()
    add_test(NAME tst_qml_library COMMAND tst_qml_library -input ${CMAKE_CURRENT_LIST_DIR})
    set(lorimek_library_platform "QT_QPA_PLATFORM=offscreen")
endif()
set_tests_properties(tst_qml_library PROPERTIES
    ENVIRONMENT "${lorimek_library_platform};LORIMEK_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    TIMEOUT 240)
