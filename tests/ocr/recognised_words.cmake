# The recognition helper is its own program; its word filter is compiled into the test directly.
if(TARGET tst_recognised_words)
    target_sources(tst_recognised_words PRIVATE ${PROJECT_SOURCE_DIR}/src/ocr/recognised_words.cpp)
    target_include_directories(tst_recognised_words PRIVATE ${PROJECT_SOURCE_DIR}/src/ocr)
endif()
