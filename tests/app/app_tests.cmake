# The interface's C++ tests need the view models of lorimek_ui.
foreach(test tst_router tst_shell_model tst_graph_binding tst_lorimek_app tst_library_models
        tst_card_items)
    if(TARGET ${test})
        target_link_libraries(${test} PRIVATE lorimek_ui)
    endif()
endforeach()
