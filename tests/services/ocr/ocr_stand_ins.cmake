# Stand-in programs for the text recognition tests: one plays powershell.exe, one plays the
# lorimek-ocr helper. Both land in <build>/bin next to the tests.
add_executable(ocr_fake_powershell ${CMAKE_CURRENT_LIST_DIR}/ocr_fake_powershell.cpp)
add_executable(ocr_fake_helper ${CMAKE_CURRENT_LIST_DIR}/ocr_fake_helper.cpp)
if(TARGET tst_windows_ocr_service)
    add_dependencies(tst_windows_ocr_service ocr_fake_powershell)
endif()
if(TARGET tst_tesseract_ocr_service)
    add_dependencies(tst_tesseract_ocr_service ocr_fake_helper lorimek-ocr)
endif()
# The pipeline's and the command line's tests run recognition through the stand-in helper too.
foreach(test tst_indexing_pipeline tst_cli tst_service_graph)
    if(TARGET ${test})
        add_dependencies(${test} ocr_fake_helper)
    endif()
endforeach()
